#pragma once

#include <memory>

#include "headless_host.h"
#include "project/project_file.h"

// A saved project (.smp) on the headless host: its blocks become the host's
// program image, and the image goes back into the project for saving.

// Starts the engine on the project's blocks, which it verifies as a loaded
// project's; false, with host.error(), when the series or main module is
// unknown.
bool openSavedProject(HeadlessHost& host, const project_file::ProjectData& project,
                      std::unique_ptr<CExecUCode> engine = nullptr);

// Copies the host's program image into `project`. Called after host.close(),
// when the ended engine has written its retained elements, or from a task at
// the start of a cycle (HeadlessHost::atNextInput), between two scans, so
// that no block is read while the engine writes it.
void takeProgramImage(HeadlessHost& host, project_file::ProjectData& project);
