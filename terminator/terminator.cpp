// Ends every running process of the client ("vokara") and of the sibling product's launcher
// ("PemtoIDEManger") that belongs to the user who runs it: SIGTERM, then SIGKILL to what is
// still there after a short grace, and ends once they are gone. Reads no arguments, writes
// nothing, exits 0.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const kTargets[] = { "vokara", "PemtoIDEManger" };
constexpr int kGraceMs = 2000;
constexpr int kKillWaitMs = 1000;
constexpr int kPollMs = 50;

bool sameName(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The executable's base name: the link of /proc/<pid>/exe, else the kernel's short name.
std::string executableName(const std::string& pid)
{
    char target[4096];
    const ssize_t length = readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
    std::string path;
    if (length > 0) {
        path.assign(target, size_t(length));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size()
            && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
    } else {
        FILE* comm = std::fopen(("/proc/" + pid + "/comm").c_str(), "r");
        if (!comm)
            return std::string();
        char name[64] = {};
        if (std::fgets(name, sizeof name, comm))
            path = name;
        std::fclose(comm);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A process as the terminator found it: a pid names it only while its start time is the same,
// since an ended process's pid is given to the next one that starts.
struct Process {
    pid_t pid = 0;
    unsigned long long startTime = 0;
};

// The state letter and the start time (field 22, clock ticks since boot) of /proc/<pid>/stat.
bool readStat(const std::string& pid, char& state, unsigned long long& startTime)
{
    FILE* file = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
    if (!file)
        return false;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The name in brackets may hold spaces and brackets of its own: fields count from the last ')'.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    if (!close || close[1] != ' ')
        return false;
    state = close[2];
    const char* field = close + 2;
    for (int number = 3; number < 22; ++number) {
        field = std::strchr(field, ' ');
        if (!field)
            return false;
        ++field;
    }
    char* end = nullptr;
    startTime = std::strtoull(field, &end, 10);
    return end != field;
}

// The real user of a process, from the first number of the "Uid:" line of its status.
bool realUser(const std::string& pid, uid_t& user)
{
    FILE* file = std::fopen(("/proc/" + pid + "/status").c_str(), "r");
    if (!file)
        return false;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file)) {
        unsigned long value = 0;
        if (std::sscanf(line, "Uid: %lu", &value) == 1) {
            user = uid_t(value);
            found = true;
        }
    }
    std::fclose(file);
    return found;
}

// Still the process that was found, still the user's, and not ended (a zombie has ended
// already; only its parent can reap it).
bool stillRunning(const Process& process, uid_t user)
{
    const std::string pid = std::to_string(process.pid);
    char state = 0;
    unsigned long long startTime = 0;
    uid_t owner = 0;
    return readStat(pid, state, startTime) && startTime == process.startTime && state != 'Z'
        && realUser(pid, owner) && owner == user;
}

bool isNumber(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (!std::isdigit(static_cast<unsigned char>(*text)))
            return false;
    }
    return true;
}

std::vector<Process> matchingProcesses(uid_t user)
{
    std::vector<Process> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    const pid_t self = getpid();
    while (dirent* entry = readdir(proc)) {
        if (!isNumber(entry->d_name))
            continue;
        Process process;
        process.pid = pid_t(std::atol(entry->d_name));
        char state = 0;
        // The start time is read first: should the pid change hands before the name is read,
        // the name belongs to a newer process, which the start time then does not match.
        if (process.pid == self || !readStat(entry->d_name, state, process.startTime))
            continue;
        uid_t owner = 0;
        if (!realUser(entry->d_name, owner) || owner != user)
            continue;
        const std::string name = executableName(entry->d_name);
        for (const char* target : kTargets) {
            if (sameName(name, target)) {
                found.push_back(process);
                break;
            }
        }
    }
    closedir(proc);
    return found;
}

void signalIfRunning(const Process& process, uid_t user, int signal)
{
    if (stillRunning(process, user))
        kill(process.pid, signal);
}

void sleepMs(int ms)
{
    timespec pause { ms / 1000, long(ms % 1000) * 1000000L };
    while (nanosleep(&pause, &pause) == -1 && errno == EINTR) { }
}

// True once none of the targets runs any more, looked at for up to ms.
bool endedWithin(const std::vector<Process>& targets, uid_t user, int ms)
{
    for (int waited = 0;; waited += kPollMs) {
        bool any = false;
        for (const Process& process : targets)
            any = any || stillRunning(process, user);
        if (!any)
            return true;
        if (waited >= ms)
            return false;
        sleepMs(kPollMs);
    }
}

} // namespace

int main()
{
    const uid_t user = getuid();
    const std::vector<Process> targets = matchingProcesses(user);
    for (const Process& process : targets)
        signalIfRunning(process, user, SIGTERM);
    if (endedWithin(targets, user, kGraceMs))
        return 0;
    for (const Process& process : targets)
        signalIfRunning(process, user, SIGKILL);
    // A killed process is gone a moment after the signal, not at once; whoever runs this
    // (an installer replacing the files, say) counts on the clients being gone when it ends.
    endedWithin(targets, user, kKillWaitMs);
    return 0;
}
