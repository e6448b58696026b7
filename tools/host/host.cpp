// A host simulator: loads a plug-in DLL by path, as the remote's host software
// does, and drives it from a script (script.h), one event a line. Its command
// line is kHostUsage (host_usage.h), printed by Usage().
//
// Without SCRIPT it reads standard input, until a "quit" line or its end.
// Either way the whole script is read before any code of the plug-in runs,
// and in the process that runs none: the plug-in's standard input is empty,
// whatever the host's is, so a plug-in that reads it finds its end at once.
// With --player-log it follows the stand-in player's log and shows what the
// player received for each event; --answer-about presses OK in each About
// box, for runs with nobody at the screen. Exits 0 only when the script
// called into the plug-in, every line was read and understood, every
// expectation met, every plug-in call returned as a cdecl function does and
// the player received nothing out of turn. Every other end (a crash, a call
// that does not return, a plug-in that ends the process or the calling
// thread, Ctrl-C) prints the summary last and exits 1; a module that is no
// plug-in is refused with status 2 before any of it runs.
//
// Two processes share the work (watcher.h): the one started watches a worker,
// host.exe started again, which loads the plug-in (plugin_calls.h) and runs
// the script (script_run.h), telling its watcher each call (worker_link.h).
// Here: the options, and each process's start.
#include "host_usage.h"
#include "output.h"
#include "paths.h"
#include "player_log.h"
#include "pe_image.h"
#include "plugin_calls.h"
#include "plugin_image.h"
#include "script.h"
#include "script_run.h"
#include "watcher.h"
#include "worker_link.h"

#include <windows.h>

#include "../../plugin/remote_bridge.h"

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

const DWORD kDefaultCallTimeoutMs = 10000;
const int kNoPlugin = 2;
const unsigned long kLongestCallTimeoutMs = 600000;

struct Options {
    HANDLE records = nullptr; // set in the worker alone
    HANDLE script = nullptr;  // the worker's, without SCRIPT: the pipe it comes on
    bool scriptReadFailed = false;
    std::wstring pluginPath;
    std::wstring scriptPath;
    std::wstring playerLogPath;
    bool answerAbout = false;
    DWORD callTimeoutMs = kDefaultCallTimeoutMs;
};

int Usage()
{
    Complain("usage: %s\n", kHostUsage);
    return 2;
}

// Why a file named on the command line could not be opened, to follow its
// name: a folder is said to be one, not given as Windows' access denied.
std::string OpenProblem(const std::wstring& path, DWORD error)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ": it is a folder, not a file";
    return " (Windows error " + std::to_string(error) + ")";
}

// The path made full against the current folder, once, so that a plug-in
// that changes that folder changes nothing; "" when it is no path.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    if (length == 0 || length >= full.size())
        return L"";
    full.resize(length);
    return full;
}

bool ReadTimeout(const wchar_t* text, DWORD* ms)
{
    wchar_t* end = nullptr;
    unsigned long value = std::wcstoul(text, &end, 10);
    if (!*text || *end || value == 0 || value > kLongestCallTimeoutMs || text[0] == L'-')
        return false;
    *ms = static_cast<DWORD>(value);
    return true;
}

// Reads the options; 0 when they are good, or the status to end with.
int ReadOptions(int argc, wchar_t** argv, int first, Options* options)
{
    for (int i = first; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--player-log") == 0 && i + 1 < argc) {
            options->playerLogPath = argv[++i];
        } else if (std::wcscmp(argv[i], L"--answer-about") == 0) {
            options->answerAbout = true;
        } else if (std::wcscmp(argv[i], L"--call-timeout") == 0 && i + 1 < argc) {
            if (!ReadTimeout(argv[++i], &options->callTimeoutMs)) {
                Complain("host: --call-timeout needs milliseconds, from 1 to %lu\n", kLongestCallTimeoutMs);
                return Usage();
            }
        } else if (argv[i][0] == L'-' && argv[i][1] != L'\0') {
            return Usage();
        } else if (options->pluginPath.empty()) {
            options->pluginPath = argv[i];
        } else if (options->scriptPath.empty()) {
            options->scriptPath = argv[i];
        } else {
            return Usage();
        }
    }
    return options->pluginPath.empty() ? Usage() : 0;
}

// The script's lines, read through file (a script is bytes: no end-of-file
// character, no line-end translation) up to its end or a "quit" line; read
// is false when a read failed, which drops the line it cut short. bytes,
// when given, gets the bytes of the lines read, which read again give the
// same lines.
std::vector<std::string> ReadScript(HANDLE file, bool* read, std::string* bytes = nullptr)
{
    char buffer[4096];
    DWORD got = 0;
    DWORD at = 0;
    bool failed = false;
    ScriptReader reader([&]() -> int {
        if (at == got) {
            at = 0;
            got = 0;
            if (!file || file == INVALID_HANDLE_VALUE || !ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                DWORD error = GetLastError();
                // A pipe whose writer has gone has ended, not failed.
                failed = file && file != INVALID_HANDLE_VALUE && error != ERROR_BROKEN_PIPE
                    && error != ERROR_HANDLE_EOF;
                return failed ? ScriptReader::kFailed : ScriptReader::kEnd;
            }
            if (got == 0)
                return ScriptReader::kEnd;
        }
        if (bytes)
            *bytes += buffer[at];
        return static_cast<unsigned char>(buffer[at++]);
    });
    std::vector<std::string> lines;
    std::string text;
    std::string::size_type whole = 0;
    while (reader.NextLine(&text)) {
        whole = bytes ? bytes->size() : 0;
        lines.push_back(text);
        ScriptLine line;
        std::string error;
        if (ParseScriptLine(text, &line, &error) && line.action == QuitAction)
            break;
    }
    *read = !reader.Failed();
    if (bytes && !*read)
        bytes->resize(whole);
    return lines;
}

// The first process: the paths made full, the module read for the five
// exports, then the worker, watched.
int Watch(Options options)
{
    std::wstring given = options.pluginPath;
    for (std::wstring* path : { &options.pluginPath, &options.scriptPath, &options.playerLogPath }) {
        if (path->empty())
            continue;
        std::wstring full = FullPath(*path);
        if (full.empty()) {
            Complain("host: %s is not a path (Windows error %lu)\n", Utf8(path->c_str()).c_str(), GetLastError());
            return 1;
        }
        *path = full;
    }
    std::string bytes;
    DWORD error = ReadFileBytes(options.pluginPath, kLargestModuleFile, &bytes);
    if (error != ERROR_SUCCESS) {
        Complain("host: cannot load the plug-in %s%s\n", Utf8(given.c_str()).c_str(),
            OpenProblem(options.pluginPath, error).c_str());
        return 1;
    }
    std::vector<std::string> exports;
#define HOST_EXPORT_NAME(name) exports.push_back(#name);
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_EXPORT_NAME)
#undef HOST_EXPORT_NAME
    std::string problem = PluginImageProblem(bytes, exports);
    if (!problem.empty()) {
        Complain("host: %s is not a plug-in: %s\n", Utf8(given.c_str()).c_str(), problem.c_str());
        return kNoPlugin;
    }
    // Standard input is the script's alone: read here, whole, before any of
    // the plug-in runs, and handed to the worker on a pipe of its own. The
    // worker's standard input, which the plug-in shares, is empty.
    WatchInterruptions();
    WorkerScript script;
    if (options.scriptPath.empty()) {
        script.given = true;
        ReadScript(GetStdHandle(STD_INPUT_HANDLE), &script.read, &script.bytes);
    }
    std::vector<std::wstring> arguments;
    if (!options.playerLogPath.empty())
        arguments.insert(arguments.end(), { L"--player-log", options.playerLogPath });
    if (options.answerAbout)
        arguments.push_back(L"--answer-about");
    arguments.insert(arguments.end(), { L"--call-timeout", std::to_wstring(options.callTimeoutMs) });
    arguments.push_back(options.pluginPath);
    if (!options.scriptPath.empty())
        arguments.push_back(options.scriptPath);
    return WatchWorker(arguments, options.callTimeoutMs, script);
}

// The worker: loads the plug-in and runs the script, telling the watcher
// each call it makes.
int Work(const Options& options)
{
    Tally tally;
    StartWorkerLink(options.records, &tally);
    // Ctrl-C is the watcher's to report; the worker is ended by it.
    SetConsoleCtrlHandler(nullptr, TRUE);
    HANDLE scriptFile = options.script;
    if (!options.scriptPath.empty()) {
        scriptFile = CreateFileW(options.scriptPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, 0, nullptr);
        if (scriptFile == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            Complain("host: cannot open the script %s%s\n", Utf8(options.scriptPath.c_str()).c_str(),
                OpenProblem(options.scriptPath, error).c_str());
            Record("stop 1");
            return 1;
        }
    }
    bool scriptRead = true;
    std::vector<std::string> script = ReadScript(scriptFile, &scriptRead);
    CloseHandle(scriptFile);
    // The watcher's read of standard input failed where this one ended.
    scriptRead = scriptRead && !options.scriptReadFailed;
    PlayerLog player;
    if (!options.playerLogPath.empty()) {
        std::string problem = player.Open(options.playerLogPath.c_str());
        if (!problem.empty()) {
            Complain("host: --player-log: %s\n", problem.c_str());
            Record("stop 1");
            return 1;
        }
    }
    ReportCrashes();
    Calls calls(options.callTimeoutMs, &tally);
    if (!calls.Start()) {
        Complain("host: cannot start the plug-in's thread (Windows error %lu)\n", GetLastError());
        Record("stop 1");
        return 1;
    }
    Plugin plugin;
    HMODULE module = nullptr;
    if (!LoadPlugin(&calls, options.pluginPath, &module, &plugin)) {
        // A refusal of the plug-in's own ends with the summary that counts it.
        if (tally.pluginFaults) {
            SendTally();
            Record("finish 1");
        } else {
            Record("stop 1");
        }
        return 1;
    }
    // The paths as the run uses them, made full at its start.
    if (!options.scriptPath.empty())
        Say("host: script %s\n", Utf8(options.scriptPath.c_str()).c_str());
    if (!options.playerLogPath.empty())
        Say("host: player's log %s\n", Utf8(options.playerLogPath.c_str()).c_str());
    DescribePlugin(&calls, plugin);

    int status = RunScript(RunSetting { plugin, options.answerAbout, options.playerLogPath, &player, &calls }, script,
        scriptRead);
    calls.Make(0, "DllMain (unloading the plug-in)", [module] { FreeLibrary(module); });
    if (OutputLost()) {
        ComplainOfLostOutput();
        status = 1;
    }
    SendTally();
    Record("finish " + std::to_string(status));
    return status;
}

// What the watcher hands the worker after kWorkerOption (watcher.h), in
// this order: the record pipe, the report's own standard output and error
// (0: none), the pipe the script comes on (0: the worker opens SCRIPT), and
// 1 when the watcher's read of the script failed (else 0).
struct WorkerHandles {
    HANDLE records;
    HANDLE reportOut;
    HANDLE reportErr;
    HANDLE script;
    bool scriptReadFailed;
};
// The option and what follows it.
const int kWorkerArguments = 6;

HANDLE HandleArgument(const wchar_t* text)
{
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::wcstoul(text, nullptr, 10)));
}

// The worker's handles, when argv begins with kWorkerOption and them.
bool ReadWorkerHandles(int argc, wchar_t** argv, WorkerHandles* handles)
{
    if (argc <= kWorkerArguments || std::wcscmp(argv[1], kWorkerOption) != 0)
        return false;
    *handles = WorkerHandles { HandleArgument(argv[2]), HandleArgument(argv[3]), HandleArgument(argv[4]),
        HandleArgument(argv[5]), std::wcscmp(argv[6], L"1") == 0 };
    return true;
}

// A stream of the report's on handle, one the plug-in cannot reach through
// the standard handles or the C runtime's stdout and stderr; nullptr when
// there is none (the report then goes where it would have gone).
FILE* ReportStream(HANDLE handle)
{
    if (!handle)
        return nullptr;
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    return descriptor < 0 ? nullptr : _fdopen(descriptor, "w");
}

}

int wmain(int argc, wchar_t** argv)
{
    Options options;
    int first = 1;
    WorkerHandles worker;
    if (ReadWorkerHandles(argc, argv, &worker)) {
        if (GetFileType(worker.records) != FILE_TYPE_PIPE)
            return Usage();
        options.records = worker.records;
        options.script = worker.script;
        options.scriptReadFailed = worker.scriptReadFailed;
        // Not for what the plug-in starts.
        SetHandleInformation(options.records, HANDLE_FLAG_INHERIT, 0);
        if (options.script)
            SetHandleInformation(options.script, HANDLE_FLAG_INHERIT, 0);
        UseReportStreams(ReportStream(worker.reportOut), ReportStream(worker.reportErr));
        first = 1 + kWorkerArguments;
    }
    int refused = ReadOptions(argc, argv, first, &options);
    if (refused)
        return refused;
    int status = options.records ? Work(options) : Watch(options);
    EndProcessNow(static_cast<unsigned>(status));
}
