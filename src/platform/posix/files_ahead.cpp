// Files opened ahead on POSIX: a few threads of small stacks, which hold no
// signal (the run's own thread takes them all), open the next files of the
// list and ask for their ends with posix_fadvise, and a scout looks at the
// entries further ahead still, so that the blocks holding their inodes are
// read before a helper opens them; the run takes each file in turn. The
// hand-over goes through a flag per file, without a lock: a thread sleeps
// once it is its reach ahead of the run and is woken when the run has come
// half of it nearer; the run opens a file itself where no helper has come
// to it yet, and sleeps only where one is opening it (a cold disk).
#include "files_ahead.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "area_entry.h"

namespace {

constexpr std::size_t helper_count = 3;
// H2: the files open ahead at most (a helper's claim beyond each), and no
// more than a quarter of the descriptors the run may have. A cold disk
// answers the advice for a file's end some milliseconds later: the run,
// some 8 us a file when warm, must be that far behind the helpers (over
// 5,000 cold archives, 1,024 ahead took 0.050 s where 256 took 0.061 s).
constexpr std::size_t largest_window = 1024;
constexpr std::size_t smallest_window = 8;
// How far ahead of the run the scout looks at the files' entries.
constexpr std::size_t scout_reach = 2 * largest_window;
constexpr std::size_t helper_stack = 128 * 1024;

struct slot {
    file_lock file;
    std::atomic<bool> ready{false};
};

std::size_t window_for_descriptors() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return largest_window;
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / 4, smallest_window, largest_window);
}

// The descriptor table grown to hold `count` more, while the run has one
// thread: grown once threads share it, it waits at each doubling for the
// kernel's grace period (milliseconds). Nothing where that many cannot be had.
void make_room_for_descriptors(std::size_t count) {
    const int far = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(count + 16));
    if (far >= 0) close(far);
}

}  // namespace

struct files_ahead::work {
    std::vector<std::string> paths;  // read by every thread, never changed once they run
    std::uint64_t tail = 0;
    std::size_t window = largest_window;
    // A file's slot is free again once the run took it: at most `window` and a claim of each helper are open.
    std::vector<slot> slots;
    std::atomic<std::size_t> next_to_open{0};
    std::atomic<std::size_t> next_to_look_at{0};
    std::atomic<std::size_t> next_to_take{0};
    std::atomic<bool> run_asleep{false};
    std::atomic<bool> stopping{false};
    // For sleeping alone: the hand-over never takes it.
    std::mutex sleep;
    std::condition_variable opened;  // the run waits for the file it takes
    std::vector<pthread_t> threads;

    // Where the helpers or the scout wait for the run to come nearer: their
    // next file's index, their reach, how many sleep, and whether the run
    // has woken them since the last went to sleep (the run wakes them once).
    struct reach_of {
        reach_of(const std::atomic<std::size_t>& next_file, std::size_t files) : next(next_file), reach(files) {}
        const std::atomic<std::size_t>& next;
        std::size_t reach;
        std::condition_variable room;
        std::atomic<std::size_t> asleep{0};
        std::atomic<bool> woken{false};
    };
    reach_of helpers_reach{next_to_open, largest_window};
    reach_of scout_reach_of{next_to_look_at, scout_reach};

    // Sleeps while its next file is its reach or more ahead of the run, until it is half that.
    void keep_within(reach_of& own) {
        if (stopping.load() || own.next.load() < next_to_take.load() + own.reach) return;
        std::unique_lock<std::mutex> hold(sleep);
        own.woken.store(false);
        ++own.asleep;
        own.room.wait(hold, [&] { return stopping.load() || own.next.load() <= next_to_take.load() + own.reach / 2; });
        --own.asleep;
    }

    void wake_when_near(reach_of& own) {
        if (own.asleep.load() == 0 || own.woken.load() || own.next.load() > next_to_take.load() + own.reach / 2) return;
        std::lock_guard<std::mutex> hold(sleep);
        own.woken.store(true);
        own.room.notify_all();
    }

    void open_ahead() {
        for (;;) {
            keep_within(helpers_reach);
            if (stopping.load()) return;
            const std::size_t index = next_to_open.fetch_add(1);
            if (index >= paths.size()) return;
            slot& place = slots[index % slots.size()];
            if (file_error error = place.file.open(paths[index])) {
                // Out of descriptors: the run opens this one itself when it takes it.
                if (error.code == EMFILE || error.code == ENFILE) place.file = file_lock();
            } else {
                place.file.read_ahead(tail);  // H3
            }
            place.ready.store(true);
            if (run_asleep.load()) {
                std::lock_guard<std::mutex> hold(sleep);
                opened.notify_all();
            }
        }
    }

    void look_ahead() {
        for (;;) {
            keep_within(scout_reach_of);
            if (stopping.load()) return;
            const std::size_t index = next_to_look_at.fetch_add(1);
            if (index >= paths.size()) return;
            // Its inode read now, for the helper that opens it later.
            entry_facts_of(paths[index]);
        }
    }

    static void* helper(void* self) {
        static_cast<work*>(self)->open_ahead();
        return nullptr;
    }

    static void* scout(void* self) {
        static_cast<work*>(self)->look_ahead();
        return nullptr;
    }
};

files_ahead::files_ahead(std::vector<std::string> paths, std::uint64_t tail) : work_(new work) {
    work& w = *work_;
    w.paths = std::move(paths);
    w.tail = tail;
    if (w.paths.empty()) return;
    w.window = window_for_descriptors();
    w.helpers_reach.reach = w.window;
    w.slots = std::vector<slot>(w.window + helper_count);
    make_room_for_descriptors(w.window + helper_count);
    // The threads are made with every signal held, which they keep: a signal is the run's own thread's.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, helper_stack);
    std::size_t helpers = 0;
    for (std::size_t i = 0; i < helper_count && i < w.paths.size(); ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &small, &work::helper, &w) == 0) {
            w.threads.push_back(thread);
            ++helpers;
        }
    }
    pthread_t thread;
    if (helpers > 0 && w.paths.size() > w.window && pthread_create(&thread, &small, &work::scout, &w) == 0) {
        w.threads.push_back(thread);
    }
    pthread_attr_destroy(&small);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

files_ahead::~files_ahead() {
    work_->stopping.store(true);
    {
        std::lock_guard<std::mutex> hold(work_->sleep);
        work_->helpers_reach.room.notify_all();
        work_->scout_reach_of.room.notify_all();
    }
    for (pthread_t thread : work_->threads) pthread_join(thread, nullptr);
}

file_lock files_ahead::take(const std::string& path) {
    work& w = *work_;
    while (w.next_to_take.load() < w.paths.size()) {
        const std::size_t index = w.next_to_take.load();
        file_lock file;
        if (w.threads.empty()) {
            // No helper could be made: each file is opened here, in turn.
            if (w.paths[index] == path) file.open(path);
        } else {
            slot& place = w.slots[index % w.slots.size()];
            std::size_t unclaimed = index;
            if (!place.ready.load() && w.next_to_open.compare_exchange_strong(unclaimed, index + 1)) {
                // No helper has come to it yet: the run opens it itself rather than wait.
                if (w.paths[index] == path) file.open(path);
            } else {
                if (!place.ready.load()) {
                    std::unique_lock<std::mutex> hold(w.sleep);
                    w.run_asleep.store(true);
                    w.opened.wait(hold, [&] { return place.ready.load(); });
                    w.run_asleep.store(false);
                }
                file = std::move(place.file);
                place.ready.store(false);
            }
        }
        w.next_to_take.fetch_add(1);
        w.wake_when_near(w.helpers_reach);
        w.wake_when_near(w.scout_reach_of);
        if (w.paths[index] == path) return file;
        // Passed over by the run (H1): let go.
    }
    return file_lock();
}
