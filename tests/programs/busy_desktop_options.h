// busy_desktop's command line: what each option sets, read from one table
// of the options (busy_desktop_options.cpp), which the usage line is made
// from too.
#ifndef TESTS_PROGRAMS_BUSY_DESKTOP_OPTIONS_H
#define TESTS_PROGRAMS_BUSY_DESKTOP_OPTIONS_H

#include <string>
#include <vector>

struct Options {
    int plain = 1;
    int topmost = 1;
    bool front = false;
    int steal = 0;
    std::vector<const char*> stealAfter;
    std::vector<const char*> classes;
    std::vector<const char*> titles;
    std::string hung;
    bool dialog = false;
    std::string shown;
    int typer = 0;
    int seconds = 120;
};

// Reads the command line into options: "" or what is wrong with it.
std::string ReadOptions(int argc, char** argv, Options* options);

// "usage: busy_desktop [--plain N] ...", every option in the table's order.
std::string UsageLine();

#endif
