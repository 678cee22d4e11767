// Ends every running process of the client ("vokara") and of the sibling product's launcher
// ("PemtoIDEManger") that belongs to the user who runs it: SIGTERM, then SIGKILL to what is
// still there after a short grace. Reads no arguments, writes nothing, exits 0.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const kTargets[] = { "vokara", "PemtoIDEManger" };
constexpr int kGraceMs = 2000;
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

// The real user of a process, from its /proc entry's owner.
bool ownedBy(const std::string& pid, uid_t user)
{
    struct stat info;
    return stat(("/proc/" + pid).c_str(), &info) == 0 && info.st_uid == user;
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

std::vector<pid_t> matchingProcesses()
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    const pid_t self = getpid();
    const uid_t user = getuid();
    while (dirent* entry = readdir(proc)) {
        if (!isNumber(entry->d_name))
            continue;
        const pid_t pid = pid_t(std::atol(entry->d_name));
        if (pid == self || !ownedBy(entry->d_name, user))
            continue;
        const std::string name = executableName(entry->d_name);
        for (const char* target : kTargets) {
            if (sameName(name, target)) {
                found.push_back(pid);
                break;
            }
        }
    }
    closedir(proc);
    return found;
}

bool alive(pid_t pid)
{
    // A zombie has ended already; only its parent can reap it.
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat)
        return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return close && close[1] == ' ' && close[2] != 'Z';
}

void sleepMs(int ms)
{
    timespec pause { ms / 1000, long(ms % 1000) * 1000000L };
    while (nanosleep(&pause, &pause) == -1 && errno == EINTR) { }
}

} // namespace

int main()
{
    const std::vector<pid_t> targets = matchingProcesses();
    for (pid_t pid : targets)
        kill(pid, SIGTERM);
    for (int waited = 0; waited < kGraceMs; waited += kPollMs) {
        bool any = false;
        for (pid_t pid : targets)
            any = any || alive(pid);
        if (!any)
            return 0;
        sleepMs(kPollMs);
    }
    for (pid_t pid : targets) {
        if (alive(pid))
            kill(pid, SIGKILL);
    }
    return 0;
}
