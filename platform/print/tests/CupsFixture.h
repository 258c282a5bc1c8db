// A private CUPS server for one test: cupsd in the foreground with its configuration, socket, spool
// and logs in a folder of the test's own, an IPP Everywhere printer served by ippeveprinter (which keeps
// every document it receives) behind the queue "Office", and a queue "LetterOnly" from a PPD of our own
// on a file: device. CUPS_SERVER points at the server's socket. Every wait is for a condition.
#pragma once

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace np::print::testing {

// Polls until cond holds or the time is up.
inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    // The steady clock keeps the deadline apart from changes to the system time. The condition is
    // tried before the deadline is looked at, so it runs at least once, even with a limit of zero,
    // and one that already holds returns without a sleep.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Binds to port 0 on the loopback address, which makes the kernel pick an unused port, and reads
// the choice back with getsockname. The socket is closed before the return so that the server
// given the number can bind it itself.
inline int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    // The kernel reports the port in network byte order; callers put it into command lines and
    // configuration text, so it is turned into a plain number here.
    return ntohs(a.sin_port);
}

// A finished TCP handshake shows that something listens on the loopback port. The connection is
// dropped at once, so the server sees a client that sends nothing.
inline bool Connects(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// Connecting says more than looking for the socket file: the file can exist while no process
// listens on it, and connect fails then.
inline bool ConnectsUnix(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The copy stops one byte short of the field, and the structure starts zeroed, so the path
    // stays terminated; a longer path is cut.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// Runs argv with extra environment; output to log. Returns the child's pid.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) {
            // putenv keeps the pointer it is given instead of copying the text, so each string
            // gets its own duplicate. This runs in the child, so the test's own environment does
            // not change.
            putenv(strdup(e.c_str()));
        }
        // Appending lets commands that share a log, such as commands.out, add to it one after
        // another instead of wiping what came before.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        // execvp finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached when execvp fails. _exit skips the exit handlers and stdio buffers the child
        // inherited from the test process, and 127 is the shell's status for a command that cannot
        // be found, which Run then returns.
        _exit(127);
    }
    return pid;
}

// Runs a command to its end; its exit status.
inline int Run(const std::vector<std::string>& argv, const std::string& log) {
    const pid_t pid = Spawn(argv, {}, log);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, so 0 means that the command ran
    // to its end and reported success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks the process to end and waits until it has, so nothing of it still runs when the call
// returns. The pid is cleared for the caller, which makes a second Stop do nothing. The test for a
// positive pid matters: kill with 0 would signal the whole process group of the test.
inline void Stop(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
    }
}

// The IPP attributes cupsd keeps of a job.
inline std::string JobAttribute(int jobId, const char* name) {
    // cupsServer answers the socket path set by the CupsServer constructor, so the question goes
    // to the private server. Connecting may take up to 5000 ms.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000,
                                nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest frees the request itself, so the response alone is deleted below.
    ipp_t* response = cupsDoRequest(http, request, "/");
    std::string value;
    // Without a response, or without the attribute in it, the value stays empty.
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
        char buf[256];
        // Enum values come out as their keywords: a job-state of 9 reads "completed", the kind of
        // word JobState compares.
        ippAttributeString(a, buf, sizeof buf);
        value = buf;
    }
    ippDelete(response);
    httpClose(http);
    return value;
}

// Answers 0 for a job that is still pending or being processed, and also when its state could not
// be read, so a caller can poll until the value is not 0.
inline int JobState(int jobId) {
    const std::string s = JobAttribute(jobId, "job-state");
    return s == "completed" ? IPP_JSTATE_COMPLETED : s == "canceled" ? IPP_JSTATE_CANCELED : s == "aborted" ? IPP_JSTATE_ABORTED : 0;
}

// The constructor lays out the folder and starts cupsd; the two Add methods need it running,
// because lpadmin talks to the server. CUPS_SERVER and HOME are set for the whole process and stay
// set after the object is gone. StopCupsd and StartCupsd can be used as a pair, since the
// configuration stays in the folder.
class CupsServer {
public:
    CupsServer() {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/np-cups-XXXXXX";
        // mkdtemp writes the chosen letters over the six X characters, so it needs the string's
        // own writable buffer.
        m_dir = mkdtemp(tmpl.data());
        // mkdtemp gives the folder to its owner alone; this lets processes that cupsd runs under
        // another user enter it.
        chmod(m_dir.c_str(), 0755);
        // "spool" has to come before "spool/tmp", as mkdir creates one level at a time.
        for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "run", "ipp", "ppd"}) {
            const std::string p = m_dir + "/" + sub;
            mkdir(p.c_str(), 0777);
            // The mode passed to mkdir is reduced by the umask; chmod sets it in full.
            chmod(p.c_str(), 0777);
        }
        m_socket = m_dir + "/run/cups.sock";
        m_cupsPort = FreePort();
        m_ippPort = FreePort();
        // No authentication is asked, so lpadmin works without a password, and the job history is
        // kept so that JobAttribute can still ask about a finished job.
        Write("cupsd.conf", "LogLevel info\nListen " + m_socket + "\nListen 127.0.0.1:" + std::to_string(m_cupsPort) +
                                "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\nMaxJobs 0\nPreserveJobHistory Yes\n"
                                "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        // FileDevice Yes is what lets AddLetterOnlyQueue use a file: device; cupsd refuses such
        // devices by default.
        Write("cups-files.conf", "ServerRoot " + m_dir + "\nRequestRoot " + m_dir + "/spool\nTempDir " + m_dir +
                                     "/spool/tmp\nCacheDir " + m_dir + "/cache\nStateDir " + m_dir +
                                     "/state\nAccessLog " + m_dir + "/log/access_log\nErrorLog " + m_dir +
                                     "/log/error_log\nPageLog " + m_dir +
                                     "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\nSystemGroup root\n"
                                     "DataDir /usr/share/cups\nServerBin /usr/lib/cups\n");
        // The variable reaches the commands started by Spawn, while cupsSetServer switches the
        // CUPS library inside this process, which may already have settled on a server.
        setenv("CUPS_SERVER", m_socket.c_str(), 1);
        cupsSetServer(m_socket.c_str());
        // No lpoptions of the person running the tests.
        setenv("HOME", m_dir.c_str(), 1);
        StartCupsd();
    }

    // The printer ends before the bus it registers on, and all three processes end before the
    // folder they write to is removed. Stop skips those that were not started. The error code
    // keeps a failed removal from throwing out of the destructor.
    ~CupsServer() {
        Stop(m_ipp);
        Stop(m_bus);
        Stop(m_cupsd);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    void StartCupsd() {
        // With -f cupsd stays in the foreground, so the pid from Spawn is the server itself and
        // Stop reaches it.
        m_cupsd = Spawn({"cupsd", "-f", "-c", m_dir + "/cupsd.conf", "-s", m_dir + "/cups-files.conf"}, {},
                        m_dir + "/log/cupsd.out");
        ASSERT_TRUE(WaitFor([&] { return ConnectsUnix(m_socket); })) << "cupsd did not start";
    }
    void StopCupsd() { Stop(m_cupsd); }

    // The IPP Everywhere printer and its queue "Office" (the default destination).
    void AddEverywhereQueue() {
        // ippeveprinter registers with DNS-SD through the system bus: a bus of its own, without Avahi.
        const std::string bus = m_dir + "/run/bus";
        m_bus = Spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus}, {},
                      m_dir + "/log/bus.out");
        ASSERT_TRUE(WaitFor([&] { return ConnectsUnix(bus); })) << "dbus-daemon did not start";
        // The bus must answer first, as its address is handed over here. -k keeps the received
        // documents in the -d folder, where KeptDocuments looks, and -2 reports two-sided
        // printing.
        m_ipp = Spawn({"ippeveprinter", "-r", "off", "-p", std::to_string(m_ippPort), "-d", m_dir + "/ipp", "-k",
                       "-f", "application/pdf,image/pwg-raster", "-n", "localhost", "-s", "60,60", "-2", "-m", "Office",
                       "TestOffice"},
                      {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + bus}, m_dir + "/log/ipp.out");
        ASSERT_TRUE(WaitFor([&] { return Connects(m_ippPort); })) << "ippeveprinter did not start";
        // With "everywhere" lpadmin asks the printer for its capabilities, so the printer has to
        // be answering by now. -E after -p enables the queue and lets it accept jobs.
        ASSERT_EQ(Lpadmin({"-p", "Office", "-E", "-v", "ipp://127.0.0.1:" + std::to_string(m_ippPort) + "/ipp/print",
                           "-m", "everywhere"}),
                  0);
        ASSERT_EQ(Lpadmin({"-d", "Office"}), 0);
    }

    // A queue whose PPD offers Letter alone, on a file: device.
    void AddLetterOnlyQueue() {
        const std::string ppd = m_dir + "/ppd/letter.ppd";
        // The unnamed stream closes at the end of this statement, so the PPD is complete before
        // lpadmin reads it. The page is 612 by 792 points and the imageable area 18 36 594 756,
        // which leaves 18 points (6.35 mm) left and right and 36 points (12.7 mm) at top and
        // bottom.
        std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                              "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"LETTER.PPD\"\n"
                              "*Manufacturer: \"Test\"\n*Product: \"(Letter Only)\"\n*ModelName: \"Letter Only\"\n"
                              "*ShortNickName: \"Letter Only\"\n*NickName: \"Letter Only\"\n*PSVersion: \"(3010) 0\"\n"
                              "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
                              "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
                              "*TTRasterizer: Type42\n*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
                              "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: Letter\n"
                              "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                              "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: Letter\n"
                              "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                              "*CloseUI: *PageRegion\n*DefaultImageableArea: Letter\n"
                              "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n*DefaultPaperDimension: Letter\n"
                              "*PaperDimension Letter/US Letter: \"612 792\"\n";
        ASSERT_EQ(Lpadmin({"-p", "LetterOnly", "-E", "-v", "file:///dev/null", "-P", ppd}), 0);
    }

    int Lpadmin(std::vector<std::string> args) {
        args.insert(args.begin(), "lpadmin");
        return Run(args, m_dir + "/log/commands.out");
    }
    int Command(const std::vector<std::string>& args) { return Run(args, m_dir + "/log/commands.out"); }

    // What ippeveprinter kept: the documents it received.
    std::vector<std::string> KeptDocuments() const {
        // The folder is listed in no particular order, so callers cannot take the last entry for
        // the newest. An unreadable folder gives an empty list, and files without the .pdf
        // extension are passed over.
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(m_dir + "/ipp", ec)) {
            if (e.path().extension() == ".pdf") {
                out.push_back(e.path().string());
            }
        }
        return out;
    }

    const std::string& Dir() const { return m_dir; }
    std::string Log(const std::string& name) const {
        // A log that does not exist yet reads as an empty string.
        std::ifstream in(m_dir + "/log/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void Write(const std::string& name, const std::string& text) {
        const std::string p = m_dir + "/" + name;
        // The unnamed stream is closed before the chmod, so the text is on file when the
        // constructor goes on to start cupsd.
        std::ofstream(p) << text;
        chmod(p.c_str(), 0644);
    }
    std::string m_dir;
    std::string m_socket;
    int m_cupsPort = 0;
    int m_ippPort = 0;
    // For these three pids 0 means not running, the value Stop puts back.
    pid_t m_cupsd = 0;
    pid_t m_bus = 0;
    pid_t m_ipp = 0;
};

}  // namespace np::print::testing
