// Runs the built program in a fresh temporary directory with a typed
// dialogue on standard input, and reads back what it left there.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

/// A fresh directory under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "ride_estimate_XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  /// Writes `content` to the file `name` in this directory, byte for byte.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
  }
  /// The whole content of the file `name`.
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  std::string out;  // standard output, the screen
  std::string err;  // standard error
  int status = -1;  // exit status (128 + signal for a program a signal ended)
};

/// The built program running in `dir`, its standard input a pipe kept open
/// until finish(); the screen and the error stream go to files outside `dir`,
/// so that several programs can run in one directory. The descriptors of
/// `closed` (0, 1, 2) are closed as the program starts. The destructor kills
/// (SIGKILL) and reaps a program that is still running.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::filesystem::path& dir,
                 const std::vector<std::string>& args = {}, const std::vector<int>& closed = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int in_pipe[2];
    if (::pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
    ::signal(SIGPIPE, SIG_IGN);
    const std::filesystem::path out_path = capture_ / "stdout";
    const std::filesystem::path err_path = capture_ / "stderr";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(in_pipe[0], 0);
      ::close(in_pipe[0]);
      ::close(in_pipe[1]);
      const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      for (const int fd : closed) ::close(fd);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in_pipe[0]);
    in_fd_ = in_pipe[1];
  }
  ~RunningProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      finish();
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// Types `input` on the keyboard.
  void send(const std::string& input) {
    std::size_t done = 0;
    while (in_fd_ >= 0 && done < input.size()) {
      const ssize_t n = ::write(in_fd_, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  /// What the screen shows so far.
  std::string screen() const { return capture_.read("stdout"); }
  /// Waits (up to 10 s) until the screen shows `text`; false if it never does.
  bool wait_for_output(const std::string& text) const {
    for (int k = 0; k < 1000; ++k) {
      if (screen().find(text) != std::string::npos) return true;
      ::usleep(10000);
    }
    return false;
  }
  void kill(int sig) const { ::kill(pid_, sig); }
  /// Ends the keyboard input, waits for the program to end and returns what
  /// it left on the screen and the error stream and its exit status.
  RunResult finish() {
    if (in_fd_ >= 0) ::close(in_fd_);
    in_fd_ = -1;
    RunResult r;
    if (pid_ <= 0) return r;
    int wstatus = 0;
    ::waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = capture_.read("stdout");
    r.err = capture_.read("stderr");
    return r;
  }

 private:
  TempDir capture_;
  pid_t pid_ = -1;
  int in_fd_ = -1;
};

/// Runs `program` with the command-line arguments `args` in `dir`, with
/// `input` as its whole standard input (then end of input). With
/// `signal_after_input` > 0 the input is sent, the pipe is kept open, and the
/// signal is sent once `wait_for_output` has appeared on the screen.
inline RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& dir, const std::string& input, int signal_after_input = 0,
                             const std::string& wait_for_output = "") {
  RunningProgram run(program, dir, args);
  run.send(input);
  if (signal_after_input > 0) {
    run.wait_for_output(wait_for_output);
    ::usleep(50000);  // let the program reach its read
    run.kill(signal_after_input);
  }
  return run.finish();
}

/// The same without command-line arguments.
inline RunResult run_program(const std::string& program, const std::filesystem::path& dir, const std::string& input,
                             int signal_after_input = 0, const std::string& wait_for_output = "") {
  return run_program(program, {}, dir, input, signal_after_input, wait_for_output);
}

}  // namespace test_support
