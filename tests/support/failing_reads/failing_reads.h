// A file whose reads fail as on a failing disk or share: read(2) of it gives EIO from a byte on, whoever reads it
// (a plug-in loaded in the process, libsndfile, our own code). The library puts its own read() ahead of the C
// library's: linked into a test binary it serves that process, preloaded (LD_PRELOAD) it serves a child program,
// which takes the file and the byte from HALVANE_FAILING_READS="<byte>:<path>".
#pragma once

extern "C" {
// Reads of the file at `path` (the file itself, by device and inode, under any name) fail from byte `from` on: a
// read that reaches that byte gives the bytes before it, the next one EIO. False where the file is not there.
bool failing_reads_start(char const* path, long long from);
// The file reads again, as once the share answers.
void failing_reads_stop();
}
