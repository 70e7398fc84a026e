#include "book/learn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "board/position.h"
#include "board/report.h"
#include "search/hash.h"

FILE* learn_files[3] = {nullptr, nullptr, nullptr};

namespace {

struct LearnFileName {
    const char* file;
    const char* missing;
    const char* create_failed;
    const char* variants;  // the games that learn into it
};

constexpr LearnFileName learn_file_names[3] = {
    {"standard.lrn", "No standard learn file.", "Error creating standard learn file.", "normal chess"},
    {"bug.lrn", "No crazyhouse learn file.", "Error creating crazyhouse learn file.",
     "crazyhouse and bughouse"},
    {"suicide.lrn", "No suicide learn file.", "Error creating suicide learn file.", "suicide"},
};

// Read and written with pread and pwrite on the descriptor, never through
// the stream's buffer: another engine in the same folder may have changed
// the file since the last look.
std::FILE* open_stream(int fd) {
    std::FILE* f = fdopen(fd, "rb+");
    if (!f) close(fd);
    return f;
}

int open_for_update(const char* name) { return open(name, O_RDWR | O_NONBLOCK | O_CLOEXEC); }

// Only a file that does not exist is created: one that exists but cannot be
// opened for update is left as it is (O_EXCL refuses an existing file)
// rather than truncated, and is said to be so. A pipe or a device is not
// used at all: reading it could wait for ever. Another engine starting in
// the same folder may create the file first; it is then opened as it is.
std::FILE* open_or_create(const LearnFileName& names) {
    int fd = open_for_update(names.file);
    if (fd < 0 && errno == ENOENT) {
        report(LineKind::Book, "%s", names.missing);
        const int created = open(names.file, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created >= 0 || errno != EEXIST) {
            std::FILE* f = created < 0 ? nullptr : open_stream(created);
            if (!f) report(LineKind::Book, "%s", names.create_failed);
            return f;
        }
        fd = open_for_update(names.file);
    }
    struct stat st {};
    const bool regular = fd >= 0 ? fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                                 : stat(names.file, &st) != 0 || S_ISREG(st.st_mode);
    if (fd >= 0 && regular) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return open_stream(fd);
    }
    if (fd >= 0) close(fd);
    report(LineKind::Book, "%s %s; learning is off in %s.", names.file,
           regular ? "exists but cannot be written" : "is not a regular file", names.variants);
    return nullptr;
}

// Several engines may learn into one file: each read-modify-write of it
// holds an exclusive advisory lock, and loading a shared one.
class LearnLock {
public:
    LearnLock(std::FILE* f, int how) : fd_(fileno(f)) {
        while (flock(fd_, how) != 0 && errno == EINTR) {
        }
    }
    ~LearnLock() { flock(fd_, LOCK_UN); }
    LearnLock(const LearnLock&) = delete;
    LearnLock& operator=(const LearnLock&) = delete;

private:
    int fd_;
};

void put_u32(unsigned char* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get_u32(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// A header that cannot be read (a new file) is {0, 0}; values a writer
// could not have left are brought back into range, so a damaged header
// never sends a record outside the ring.
void read_header(int fd, int* count, int* last) {
    unsigned char h[LEARN_HEADER_BYTES] = {};
    *count = 0;
    *last = 0;
    if (pread(fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) return;
    *count = static_cast<int32_t>(get_u32(h));
    *last = static_cast<int32_t>(get_u32(h + 4));
    if (*count < 0) *count = 0;
    if (*count > LEARN_COUNT_LIMIT) *count = LEARN_COUNT_LIMIT;
    if (*last < 0 || *last > LEARN_SLOTS) *last = 0;
}

bool write_at(int fd, long offset, const unsigned char* bytes, size_t n) {
    return pwrite(fd, bytes, n, offset) == static_cast<ssize_t>(n);
}

long slot_offset(int slot) {
    return LEARN_HEADER_BYTES + static_cast<long>(LEARN_RECORD_BYTES) * (slot - 1);
}

// Records are read this many at a time.
constexpr int LOAD_BATCH = 1024;

}  // namespace

void encode_learn_record(const LearnRecord& r, unsigned char* out) {
    for (int i = 0; i < LEARN_RECORD_BYTES; ++i) out[i] = 0;
    out[0] = static_cast<unsigned char>((r.depth & 127) | (r.black_to_move ? 128 : 0));
    out[4] = static_cast<unsigned char>(r.move_index & 255);
    put_u32(out + 8, r.key);
    put_u32(out + 12, r.hold_key);
    put_u32(out + 16, static_cast<uint32_t>(r.score));
}

LearnRecord decode_learn_record(const unsigned char* in) {
    LearnRecord r;
    const int bits = in[0] & 127;
    r.depth = bits >= 64 ? bits - 128 : bits;
    r.black_to_move = in[0] >> 7;
    r.move_index = in[4];
    r.key = get_u32(in + 8);
    r.hold_key = get_u32(in + 12);
    r.score = static_cast<int32_t>(get_u32(in + 16));
    return r;
}

void open_learn_files() {
    for (int i = 0; i < 3; ++i) learn_files[i] = open_or_create(learn_file_names[i]);
}

void close_learn_files() {
    for (FILE*& f : learn_files) {
        if (f) std::fclose(f);
        f = nullptr;
    }
}

FILE* learn_file_of_variant() {
    switch (variant) {
        case Normal: return learn_files[StandardLearn];
        case Crazyhouse: case Bughouse: return learn_files[BugLearn];
        case Suicide: return learn_files[SuicideLearn];
        default: return nullptr;
    }
}

void learn_position(Position& pos, int score, int best, int depth) {
    report(LineKind::Book, "Learning score: %d  best: %d  depth:%d  hash: %X", score, best, depth, pos.hash_key);
    FILE* f = learn_file_of_variant();
    if (!f) return;
    const int fd = fileno(f);
    const LearnLock lock(f, LOCK_EX);
    int count, last;
    read_header(fd, &count, &last);
    if (count < LEARN_COUNT_LIMIT) ++count;
    const int slot = last + 1 == LEARN_COUNT_LIMIT ? 1 : last + 1;

    unsigned char header[LEARN_HEADER_BYTES];
    put_u32(header, static_cast<uint32_t>(count));
    put_u32(header + 4, static_cast<uint32_t>(slot));
    unsigned char record[LEARN_RECORD_BYTES];
    encode_learn_record({depth, pos.white_to_move ? 0 : 1, best, pos.hash_key, pos.hold_key, score}, record);
    if (write_at(fd, 0, header, sizeof header)) write_at(fd, slot_offset(slot), record, sizeof record);
}

void load_learned_positions() {
    FILE* f = learn_file_of_variant();
    if (!f) return;
    const int fd = fileno(f);
    const LearnLock lock(f, LOCK_SH);
    int count, last;
    read_header(fd, &count, &last);
    unsigned char batch[LOAD_BATCH * LEARN_RECORD_BYTES];
    for (int done = 0; done < count;) {
        const int want = count - done < LOAD_BATCH ? count - done : LOAD_BATCH;
        const ssize_t got = pread(fd, batch, static_cast<size_t>(want) * LEARN_RECORD_BYTES, slot_offset(done + 1));
        const int whole = got > 0 ? static_cast<int>(got / LEARN_RECORD_BYTES) : 0;
        for (int i = 0; i < whole; ++i) {
            const LearnRecord r = decode_learn_record(batch + i * LEARN_RECORD_BYTES);
            // A score the engine cannot have written (a damaged file) would
            // reach the search as a bound beyond the mate scores and overflow
            // its window arithmetic.
            if (r.score < -MATE || r.score > MATE) continue;
            store_learned_entry(r.key, r.hold_key, r.black_to_move, r.move_index, r.depth, r.score);
        }
        if (whole < want) break;  // the file ends: a short read stops the loading
        done += whole;
    }
}
