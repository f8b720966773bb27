#include "host/state/fxb_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/file_paths.h"
#include "platform/regular_file.h"

namespace {

void put_code(unsigned char* at, char const (&code)[5]) { std::memcpy(at, code, 4); }

bool acceptable_size(off_t size) {
  return size == static_cast<off_t>(fxb_file_bytes) || size == static_cast<off_t>(fxb_padded_file_bytes);
}

// Closes the descriptor on every way out.
struct file_descriptor {
  int fd;
  ~file_descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::array<unsigned char, fxb_header_bytes> make_fxb_header(int32_t current_program) {
  std::array<unsigned char, fxb_header_bytes> h{};
  put_code(&h[0], "CcnK");
  put_be32(&h[4], static_cast<uint32_t>(fxb_file_bytes - 8));
  put_code(&h[8], "FBCh");
  put_be32(&h[12], 1);
  put_code(&h[16], "519q");
  put_be32(&h[20], 0);
  put_be32(&h[24], programs_per_bank);
  put_be32(&h[28], static_cast<uint32_t>(current_program));
  put_be32(&h[156], static_cast<uint32_t>(sizeof(program_bank)));
  return h;
}

std::vector<unsigned char> make_fxb_file(program_bank const& bank) {
  auto copy = std::make_unique<program_bank>();
  copy_bank(*copy, bank);
  for (VST_Plugin_Program& p : *copy) {
    p.program_build = program_build_number;
    p.program_index = 0;
  }
  auto const header = make_fxb_header((*copy)[0].program_index);
  std::vector<unsigned char> file(fxb_file_bytes);
  std::memcpy(file.data(), header.data(), fxb_header_bytes);
  std::memcpy(file.data() + fxb_header_bytes, copy->data(), sizeof(program_bank));
  return file;
}

bool write_fxb_file(std::string const& path, program_bank const& bank, std::string* why) {
  std::vector<unsigned char> const file = make_fxb_file(bank);
  return write_file_replacing(path, file.data(), file.size(), why);
}

fxb_read_status read_fxb_bank(char const* path, program_bank& bank) {
  if (!path) return fxb_read_status::missing;
  // Opened without waiting on a pipe, and kept only as a regular file: the check is made on the file opened,
  // so a name given to a FIFO between a check and the open cannot hold the caller.
  file_descriptor file{open_regular_file(path)};
  if (file.fd < 0) return is_regular_file(path) ? fxb_read_status::unreadable : fxb_read_status::missing;
  struct stat st;
  if (fstat(file.fd, &st) != 0) return fxb_read_status::unreadable;
  if (!acceptable_size(st.st_size)) return fxb_read_status::wrong_size;

  // The bank is written only once the whole file has been read. It is read in two halves: each stays below the
  // 128 kB from which allocators map fresh memory, for the system to zero, on every call.
  constexpr std::size_t half = sizeof(program_bank) / 2;
  std::unique_ptr<unsigned char[]> const halves[2] = {std::make_unique_for_overwrite<unsigned char[]>(half),
                                                      std::make_unique_for_overwrite<unsigned char[]>(half)};
  for (std::size_t h = 0; h < 2; ++h)
    for (std::size_t done = 0; done < half;) {
      ssize_t const n = pread(file.fd, halves[h].get() + done, half - done,
                              static_cast<off_t>(fxb_header_bytes + h * half + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fxb_read_status::unreadable;  // an error, or the file shrank
      done += static_cast<std::size_t>(n);
    }
  auto* to = reinterpret_cast<unsigned char*>(bank.data());
  std::memcpy(to, halves[0].get(), half);
  std::memcpy(to + half, halves[1].get(), half);
  return fxb_read_status::ok;
}

std::string fxb_load_failure_text(std::string const& path) {
  if (get_filename_from_path(path).find("x64") != std::string::npos)
    return "Preset bank file could not be loaded. Note that 32-bit (x86) preset files can now be used with Halvane "
           "64-bit (x64).";
  return "Preset bank file could not be loaded.";
}
