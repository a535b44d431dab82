#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <system_error>

#include "runtime/io.hpp"
#include "runtime/units_internal.hpp"

namespace rt {

namespace {

// A program started with standard input, output or error closed would give
// that number to the next file it opens: the screen's records would land in
// a working file, or a route would be read as the keyboard. /dev/null takes
// each closed one first, lowest first, so each gets its own number.
void fill_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

}  // namespace

int run_program(const std::function<void()>& body) {
  fill_closed_standard_descriptors();
  install_signal_handlers();
  int status = 0;
  std::string diagnostic;
  try {
    body();
  } catch (const StopRequest& s) {
    status = s.status;
  } catch (const FatalError& e) {
    diagnostic = e.what();
    status = 2;
  } catch (const std::bad_alloc&) {
    diagnostic = "ride_estimate: memoire insuffisante";
    status = 2;
  } catch (const std::system_error& e) {
    // The system refused a resource (a thread, say): the same end as any
    // other failure of the run-time, never an abort.
    const std::error_code& code = e.code();
    const bool system_code = code.category() == std::generic_category() || code.category() == std::system_category();
    diagnostic = "ride_estimate: ressource du systeme indisponible (" +
                 (system_code ? system_cause(code.value()) : code.message()) + ")";
    status = 2;
  }
  const std::string close_error = close_all();
  if (diagnostic.empty() && !close_error.empty()) {
    diagnostic = close_error;
    status = 2;
  }
  if (!diagnostic.empty()) {
    diagnostic.push_back('\n');
    [[maybe_unused]] const ssize_t n = ::write(2, diagnostic.data(), diagnostic.size());
  }
  return status;
}

}  // namespace rt
