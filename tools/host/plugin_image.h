// Whether a file is a plug-in the host can load, read from its bytes before
// anything of it runs: a 32-bit x86 DLL whose export directory names the five
// functions. Plain C++ over the file's bytes, every offset checked against
// them, so that it is tested natively on made-up images.
#ifndef TOOLS_HOST_PLUGIN_IMAGE_H
#define TOOLS_HOST_PLUGIN_IMAGE_H

#include <string>
#include <vector>

// The most of a file that is read to tell: no plug-in is near this size.
const unsigned long kLargestPluginImage = 64ul * 1024 * 1024;

// "" when the image is such a DLL exporting every name in wanted (in that
// order); otherwise what it is or lacks, to follow "is not a plug-in: ",
// such as "it is a program, not a DLL" or "it does not export Configure".
std::string PluginImageProblem(const std::string& bytes, const std::vector<std::string>& wanted);

#endif
