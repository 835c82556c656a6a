// A file system of the tests' own that ignores letter case as exFAT, NTFS and SMB shares do: one
// folder in memory, each name kept as it was made and found in either case, A-Z and the letters
// of Latin-1 (É finds é). Run as: casefoldfs MOUNTPOINT; it serves in the foreground, on one
// thread, until unmounted.
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Answers libfuse's path-based calls from one list of nodes, the only state besides the inode
// counter. A call finds its node by folded name through Find and then reads or changes it in
// place; Make appends nodes and Remove erases them. The root has no node, so handlers that must
// accept "/" test for it themselves. Nothing takes a lock, which holds only because main asks
// libfuse for a single thread.
struct Node {
    std::string name;   // as made
    std::string data;
    mode_t mode;
    ino_t ino;
};
std::vector<Node> nodes;
// Starts at 2 because GetAttr gives the root 1. Numbers are not reused, so a name deleted and made
// again shows a new inode.
ino_t nextIno = 2;

// A name as the file system compares it: A-Z and U+00C0-U+00DE (but U+00D7) in lower case.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (size_t i = 0; i < folded.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(folded[i]);
        if (c >= 'A' && c <= 'Z')
            folded[i] = static_cast<char>(c + 0x20);
        // In UTF-8 these letters are 0xC3 and a second byte whose lower case lies 0x20 higher: É,
        // C3 89, becomes C3 A9. Stopping at 0x9E keeps ß (C3 9F) from turning into ÿ (C3 BF).
        if (c == 0xC3 && i + 1 < folded.size()) {
            unsigned char next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                folded[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return folded;
}

// The pointer leads into the vector, so it holds only until the next push_back or erase. Any path
// below a subfolder finds nothing.
Node* Find(const char* path)
{
    if (path[0] != '/' || strchr(path + 1, '/') != nullptr)
        return nullptr;
    std::string folded = Folded(path + 1);
    for (Node& n : nodes)
        if (Folded(n.name) == folded)
            return &n;
    return nullptr;
}

void Fill(const Node& n, struct stat* st)
{
    memset(st, 0, sizeof *st);
    st->st_mode = n.mode;
    st->st_ino = n.ino;
    st->st_nlink = S_ISDIR(n.mode) ? 2 : 1;
    st->st_size = static_cast<off_t>(n.data.size());
}

void* Init(struct fuse_conn_info*, struct fuse_config* cfg)
{
    // Makes libfuse report the st_ino set here instead of numbers of its own.
    cfg->use_ino = 1;
    // The kernel asks again for every name, so that each look-up meets the folding here.
    cfg->entry_timeout = cfg->attr_timeout = cfg->negative_timeout = 0;
    return nullptr;
}

int GetAttr(const char* path, struct stat* st, struct fuse_file_info*)
{
    if (strcmp(path, "/") == 0) {
        memset(st, 0, sizeof *st);
        st->st_mode = S_IFDIR | 0777;
        st->st_ino = 1;
        st->st_nlink = 2;
        return 0;
    }
    Node* n = Find(path);
    if (n == nullptr)
        return -ENOENT;
    Fill(*n, st);
    return 0;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
            enum fuse_readdir_flags)
{
    if (strcmp(path, "/") != 0)
        return -ENOTDIR;
    // Offset 0 in each call tells libfuse to collect the whole listing in one pass, so there is no
    // position to resume from.
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const Node& n : nodes) {
        struct stat st;
        Fill(n, &st);
        fill(buf, n.name.c_str(), &st, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    return 0;
}

int Make(const char* path, mode_t mode)
{
    if (Find(path) != nullptr)
        return -EEXIST;
    // Find also returns null for a path inside a subfolder, so this check is what keeps such a
    // path from becoming a node with a slash in its name.
    if (path[0] != '/' || strchr(path + 1, '/') != nullptr)
        return -ENOENT;
    nodes.push_back(Node{path + 1, "", mode, nextIno++});
    return 0;
}

int Create(const char* path, mode_t mode, struct fuse_file_info*)
{
    return Make(path, S_IFREG | (mode & 07777));
}

int MakeDir(const char* path, mode_t mode)
{
    return Make(path, S_IFDIR | (mode & 07777));
}

int Open(const char* path, struct fuse_file_info*)
{
    return Find(path) != nullptr ? 0 : -ENOENT;
}

int Read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info*)
{
    Node* n = Find(path);
    if (n == nullptr)
        return -ENOENT;
    size_t at = static_cast<size_t>(offset);
    if (at >= n->data.size())
        return 0;
    // Cuts the read at the end of the data: 4096 bytes asked at offset 8 of a 10-byte file give 2.
    size = std::min(size, n->data.size() - at);
    memcpy(buf, n->data.data() + at, size);
    return static_cast<int>(size);
}

int Write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info*)
{
    Node* n = Find(path);
    if (n == nullptr)
        return -ENOENT;
    size_t at = static_cast<size_t>(offset);
    // Grows only, so overwriting the middle keeps the tail. A gap is filled with zeros: 3 bytes
    // written at offset 5 of an empty file make it 8 long.
    if (n->data.size() < at + size)
        n->data.resize(at + size);
    memcpy(&n->data[at], buf, size);
    return static_cast<int>(size);
}

int Truncate(const char* path, off_t size, struct fuse_file_info*)
{
    Node* n = Find(path);
    if (n == nullptr)
        return -ENOENT;
    n->data.resize(static_cast<size_t>(size));
    return 0;
}

int Remove(const char* path, bool dir)
{
    Node* n = Find(path);
    if (n == nullptr)
        return -ENOENT;
    // No check for a folder's contents is needed, since Make lets nothing be created inside one.
    if (S_ISDIR(n->mode) != dir)
        return dir ? -ENOTDIR : -EISDIR;
    nodes.erase(nodes.begin() + (n - nodes.data()));
    return 0;
}

int Unlink(const char* path)
{
    return Remove(path, false);
}

int RemoveDir(const char* path)
{
    return Remove(path, true);
}

int Chmod(const char* path, mode_t mode, struct fuse_file_info*)
{
    Node* n = Find(path);
    if (n == nullptr)
        return -ENOENT;
    // The type bits must survive, as Fill and Remove tell folders from files by them.
    n->mode = (n->mode & S_IFMT) | (mode & 07777);
    return 0;
}

int Times(const char* path, const struct timespec*, struct fuse_file_info*)
{
    // Times are accepted but not stored; Fill leaves them at zero.
    return Find(path) != nullptr || strcmp(path, "/") == 0 ? 0 : -ENOENT;
}

}  // namespace

int main(int argc, char** argv)
{
    struct fuse_operations ops = {};
    ops.init = Init;
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.create = Create;
    ops.mkdir = MakeDir;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.truncate = Truncate;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.chmod = Chmod;
    ops.utimens = Times;
    if (argc != 2)
        return 2;
    char* args[] = {argv[0], const_cast<char*>("-f"), const_cast<char*>("-s"), argv[1], nullptr};
    return fuse_main(4, args, &ops, nullptr);
}
