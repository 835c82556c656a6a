// A user-space file system for the benchmarks: it passes the tree of a backing folder through,
// and every request that gets an answer waits a set time first, as a call over a network would.
// It serves what a sweep needs (look-up, attributes, reading folders, removing entries); files
// are made in the backing folder itself. Run as: delayfs BACKING MOUNTPOINT [DELAY_US], 1000 us by
// default, and "serial" after the delay keeps the kernel's lock that lets one look-up at a time
// into each folder; it stays in the foreground until unmounted, serving requests on many threads.
#define FUSE_USE_VERSION 312
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <linux/fuse.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <utility>

namespace {

// What the kernel may keep of an answer: long enough that nothing is asked twice in a run, as a
// network file system keeps what it was told.
constexpr double kCacheSeconds = 60.0;
constexpr unsigned int kMostThreads = 512;

long delayNs = 1000000;
bool parallelLookUps = true;
uint64_t initUnique;   // the request whose answer says what the file system can do

// A known inode: an O_PATH descriptor of it in the backing tree and the kernel's count of
// look-ups not yet forgotten. The kernel's node id is the address.
struct Node {
    int fd;
    dev_t dev;
    ino_t ino;
    uint64_t lookups;
};

pthread_mutex_t nodesLock = PTHREAD_MUTEX_INITIALIZER;
std::map<std::pair<dev_t, ino_t>, Node*> nodes;
Node root;

Node* NodeOf(fuse_ino_t id)
{
    return id == FUSE_ROOT_ID ? &root : reinterpret_cast<Node*>(id);
}

// The round trip: the answer leaves after the delay, the thread sleeping meanwhile.
void Wait()
{
    timespec t = {delayNs / 1000000000, delayNs % 1000000000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
    }
}

void Forget(fuse_ino_t id, uint64_t count)
{
    Node* node = NodeOf(id);
    if (node == &root)
        return;
    pthread_mutex_lock(&nodesLock);
    node->lookups -= count;
    bool gone = node->lookups == 0;
    if (gone)
        nodes.erase({node->dev, node->ino});
    pthread_mutex_unlock(&nodesLock);
    if (gone) {
        close(node->fd);
        delete node;
    }
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    Wait();
    fuse_entry_param e = {};
    int fd = openat(NodeOf(parent)->fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fstatat(fd, "", &e.attr, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) < 0) {
        int error = errno;
        if (fd >= 0)
            close(fd);
        fuse_reply_err(req, error);
        return;
    }
    pthread_mutex_lock(&nodesLock);
    Node*& node = nodes[{e.attr.st_dev, e.attr.st_ino}];
    if (node == nullptr) {
        node = new Node{fd, e.attr.st_dev, e.attr.st_ino, 0};
        fd = -1;
    }
    ++node->lookups;
    e.ino = reinterpret_cast<fuse_ino_t>(node);
    pthread_mutex_unlock(&nodesLock);
    if (fd >= 0)
        close(fd);
    e.attr_timeout = e.entry_timeout = kCacheSeconds;
    fuse_reply_entry(req, &e);
}

void ForgetOne(fuse_req_t req, fuse_ino_t id, uint64_t count)
{
    Forget(id, count);
    fuse_reply_none(req);
}

void ForgetMany(fuse_req_t req, size_t count, fuse_forget_data* forgets)
{
    for (size_t i = 0; i < count; ++i)
        Forget(forgets[i].ino, forgets[i].nlookup);
    fuse_reply_none(req);
}

void GetAttr(fuse_req_t req, fuse_ino_t id, fuse_file_info*)
{
    Wait();
    struct stat st;
    if (fstatat(NodeOf(id)->fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_attr(req, &st, kCacheSeconds);
}

void OpenDir(fuse_req_t req, fuse_ino_t id, fuse_file_info* fi)
{
    Wait();
    int fd = openat(NodeOf(id)->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        if (fd >= 0)
            close(fd);
        fuse_reply_err(req, error);
        return;
    }
    fi->fh = reinterpret_cast<uint64_t>(dir);
    fuse_reply_open(req, fi);
}

// The kernel reads one handle at a time, so its position needs no lock; it asks from the offset
// of the last entry it took, which is where the backing folder is sought to when it is not there.
void ReadDir(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi)
{
    Wait();
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    char* buffer = static_cast<char*>(malloc(size));
    if (buffer == nullptr) {
        fuse_reply_err(req, ENOMEM);
        return;
    }
    if (telldir(dir) != offset)
        seekdir(dir, offset);
    size_t used = 0;
    for (;;) {
        long at = telldir(dir);
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr)
            break;
        struct stat st = {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        size_t need = fuse_add_direntry(req, buffer + used, size - used, entry->d_name, &st, telldir(dir));
        if (need > size - used) {
            seekdir(dir, at);   // the entry goes in the next answer
            break;
        }
        used += need;
    }
    if (errno != 0 && used == 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_buf(req, buffer, used);
    free(buffer);
}

void ReleaseDir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    Wait();
    closedir(reinterpret_cast<DIR*>(fi->fh));
    fuse_reply_err(req, 0);
}

void Remove(fuse_req_t req, fuse_ino_t parent, const char* name, int flags)
{
    Wait();
    fuse_reply_err(req, unlinkat(NodeOf(parent)->fd, name, flags) < 0 ? errno : 0);
}

void Unlink(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    Remove(req, parent, name, 0);
}

void RmDir(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    Remove(req, parent, name, AT_REMOVEDIR);
}

void StatFs(fuse_req_t req, fuse_ino_t id)
{
    Wait();
    struct statvfs st;
    if (fstatvfs(NodeOf(id)->fd, &st) < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_statfs(req, &st);
}

// libfuse 3.14 leaves parallel look-ups out of its answer to the kernel's first request even when
// asked for them, so the kernel takes a lock of its own around every look-up in a folder. Requests
// and answers pass through here so that the answer can say it.
ssize_t Receive(int fd, void* buffer, size_t size, void*)
{
    ssize_t got = read(fd, buffer, size);
    auto* in = static_cast<const fuse_in_header*>(buffer);
    if (got >= static_cast<ssize_t>(sizeof *in) && in->opcode == FUSE_INIT)
        initUnique = in->unique;
    return got;
}

ssize_t Answer(int fd, iovec* parts, int count, void*)
{
    auto* out = static_cast<fuse_out_header*>(parts[0].iov_base);
    if (parallelLookUps && initUnique != 0 && out->unique == initUnique && out->error == 0 && count > 1 &&
        parts[1].iov_len >= sizeof(fuse_init_out)) {
        static_cast<fuse_init_out*>(parts[1].iov_base)->flags |= FUSE_PARALLEL_DIROPS;
        initUnique = 0;
    }
    return writev(fd, parts, count);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5 || (argc == 5 && strcmp(argv[4], "serial") != 0)) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT [DELAY_US [serial]]\n", argv[0]);
        return 2;
    }
    if (argc >= 4)
        delayNs = atol(argv[3]) * 1000;
    parallelLookUps = argc < 5;
    prctl(PR_SET_TIMERSLACK, 1UL);   // a sleep of 1 ms, not 1 ms and the default 50 us of slack
    root.fd = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root.fd < 0) {
        perror(argv[1]);
        return 1;
    }
    fuse_lowlevel_ops ops = {};
    ops.lookup = Lookup;
    ops.forget = ForgetOne;
    ops.forget_multi = ForgetMany;
    ops.getattr = GetAttr;
    ops.opendir = OpenDir;
    ops.readdir = ReadDir;
    ops.releasedir = ReleaseDir;
    ops.unlink = Unlink;
    ops.rmdir = RmDir;
    ops.statfs = StatFs;
    char* options[] = {argv[0], const_cast<char*>("-o"), const_cast<char*>("fsname=delayfs,subtype=delayfs")};
    fuse_args args = FUSE_ARGS_INIT(3, options);
    fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
    if (session == nullptr || fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, argv[2]) != 0)
        return 1;
    fuse_custom_io io = {};
    io.read = Receive;
    io.writev = Answer;
    if (fuse_session_custom_io(session, &io, fuse_session_fd(session)) != 0)
        return 1;
    fuse_loop_config* loop = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(loop, kMostThreads);
    fuse_loop_cfg_set_idle_threads(loop, kMostThreads);
    int status = fuse_session_loop_mt(session, loop);
    fuse_loop_cfg_destroy(loop);
    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    return status == 0 ? 0 : 1;
}
