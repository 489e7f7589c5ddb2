#pragma once

#include <string>

// One spelling per project file, so that a path handed over by a later start
// ("./p.smp", "../dir/p.smp", "//home/u/p.smp") names the open project as
// its own path does, and the recent-file list holds each file once: the
// path made absolute, with symbolic links resolved where the file exists,
// else with "." and ".." taken out and repeated slashes joined.
std::string normalProjectPath(const std::string& path);
