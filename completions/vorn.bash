# bash completion for vorn: its options, and the names of the files in the current folder.
_vorn() {
  local cur=${COMP_WORDS[COMP_CWORD]} name
  COMPREPLY=()
  case $cur in
    # vorn only ever works in the current folder, so a leading '/' starts an option, never a path;
    # the options take either case.
    /*) mapfile -t COMPREPLY < <(compgen -W '/P /V /L /T /?' -- "${cur^^}") ;;
    -*) mapfile -t COMPREPLY < <(compgen -W '-t --trash --help --version' -- "$cur") ;;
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
