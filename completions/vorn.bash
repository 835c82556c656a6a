# bash completion for vorn: its options, and the names of the files in the current folder.
_vorn() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} name word kind
  COMPREPLY=()
  kind=$cur
  # The word after --newest or --newer-than is its value, no file.
  [[ $prev == --newest || $prev == --newer-than ]] && kind=value
  # After "--" every word is a file to keep, whatever it starts with.
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    [[ $word == -- ]] && kind=file
  done
  case $kind in
    # vorn only ever works in the current folder, so a leading '/' is offered options (a path from
    # the root, which vorn takes too, is typed whole);
    # the options take either case.
    /*) mapfile -t COMPREPLY < <(compgen -W '/? /P /V /L /T /U /Q /N: /A:' -- "${cur^^}") ;;
    # The others are as typed.
    -*) mapfile -t COMPREPLY < <(compgen -W '-h -i -v -n -t -u -q -- --help --interactive --verbose --dry-run --trash --undo --quiet --newest --newer-than --version' -- "$cur") ;;
    value) ;;
    *)
      # Folders are never deleted, so keeping one means nothing: offer files and links, no descent.
      while IFS= read -r name; do
        [[ -d $name && ! -L $name ]] || COMPREPLY+=("$name")
      done < <(compgen -f -- "$cur")
      # Quotes names with spaces as it inserts them; it has nothing to do outside a completion.
      compopt -o filenames 2>/dev/null
      ;;
  esac
}
complete -F _vorn vorn
