// Benchmarks of the engine's file work, printed as figures and as ratios to
// what the machine does with the same file in the same run: `cat FILE >
// /dev/null`, and a copy of the file followed by an fsync of the copy. Never
// fails on speed.
// usage: engine_bench [MB ...]          open and saves (default 1 64 512 MiB)
//        engine_bench pairs [N]         two runs saving one save at once, N times
//        engine_bench summary FOLDER    info and show beside cat, the walk beside
//                                       Ruby (saves from bench/make_bench_saves.rb)
//        engine_bench fields FOLDER     saveedit-cli fields --json and set, their
//                                       times and peak memory (same saves)
//        engine_bench actors FOLDER     peak memory and time of fields, info and
//                                       set on 1 M and 2 M actors, and of info
//                                       on values nested 20,000 deep
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/clock.h"
#include "session/money_field.h"
#include "store/save_file_summary.h"
#include "session/save_open.h"
#include "files/save_file.h"
#include "save/save_model.h"
#include "save/save_summary.h"

namespace fs = std::filesystem;

namespace {

// Seconds on the monotonic clock. (<chrono> cannot be used: its "µs" does not
// exist in GBK, the narrow character set the sources are compiled for.)
double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best of `reps` runs, in seconds; `before` runs untimed ahead of each.
double best(int reps, const std::function<void()>& run, const std::function<void()>& before = {}) {
  double fastest = 1e30;
  for (int i = 0; i < reps; ++i) {
    if (before) before();
    const double start = now();
    run();
    fastest = std::min(fastest, now() - start);
  }
  return fastest;
}

// Peak resident memory, in MiB, of a child process that runs `work`, less
// that of a child that runs nothing.
double peakMiB(const std::function<void()>& work) {
  auto childPeak = [](const std::function<void()>& w) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (w) w();
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
  };
  return childPeak(work) - childPeak({});
}

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
  Bytes data(size);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t r = random();
    std::memcpy(&data[i], &r, 4);
  }
  return data;
}

// A save-shaped file of `size` bytes with the money field (by default
// header 02, 300) near its start, written without holding the whole file in
// memory.
void makeSave(const fs::path& path, std::size_t size, const std::string& field = "\x02\x2c\x01") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string head = std::string("\x04\x08o:\x0b", 5) + "019-Thief04i" + ":\x0a@goldi" + field;
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  const Bytes block = randomBytes(1 << 20, 7);
  // The same tail whatever the field: saves of other amounts differ only there.
  for (std::size_t left = size - (head.size() - field.size() + 3); left > 0;) {
    const std::size_t n = std::min(left, block.size());
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    left -= n;
  }
}

// The day's first backup of a save.
fs::path backupOf(const fs::path& save) { return fs::path(save).concat(".BAK" + std::to_string(dayOfMonth())); }

struct Quiet {
  Text path;
  Text money;
  EditorView view() {
    EditorView v;
    v.askOpenPath = [this]() -> std::optional<Text> { return path; };
    v.moneyText = [this] { return money; };
    v.setMoneyText = [this](const Text& t) { money = t; };
    v.setSaveEnabled = [](bool) {};
    v.showMessage = [](const Text&, MessageIcon) {};
    return v;
  }
};

// `cat FILE > /dev/null`: the real program, so the yardstick is what the
// player's machine calls reading a file.
void catToNothing(const fs::path& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string file = path.string();
  char* const args[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cat", &actions, nullptr, args, environ) == 0) waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

// One write to every page of `size` bytes of memory fresh from the system,
// taken as the open command takes its kept copy: what the open pays beyond
// the read. Cheap on a desktop; on a virtual machine whose host backs the
// guest's memory lazily it can cost more than reading the file.
void touchFreshMemory(std::size_t size) {
  auto* memory = static_cast<volatile std::uint8_t*>(allocateFileMemory(size));
  for (std::size_t i = 0; i < size; i += 4096) memory[i] = 1;
  freeFileMemory(const_cast<std::uint8_t*>(memory), size);
}

// A copy of the file that is on the disk when this returns.
void durableCopy(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = ::open(to.c_str(), O_RDWR);
  ::fsync(fd);
  ::close(fd);
}

void benchFile(const fs::path& folder, std::size_t megabytes) {
  const std::size_t size = megabytes << 20;
  const int reps = megabytes >= 256 ? 3 : megabytes >= 32 ? 5 : 20;
  const fs::path save = folder / "Save1.rxdata";
  const fs::path copy = folder / "copy.rxdata";
  makeSave(save, size);
  // Today's backup exists, so the saves below time the write alone; the
  // first save of a day adds one copy of the file.
  fs::copy_file(save, backupOf(save), fs::copy_options::overwrite_existing);

  const double copyTime = best(reps, [&] { durableCopy(save, copy); }, [&] { fs::remove(copy); });
  fs::remove(copy);
  const double catTime = best(reps, [&] { catToNothing(save); });
  const double touchTime = best(reps, [&] { touchFreshMemory(size); });

  Quiet quiet{save.string(), {}};
  const EditorView view = quiet.view();
  SaveEditorState state;
  const double openTime = best(reps, [&] {
    onOpenSave(state, view);
    closeSave(state, view);
  });

  onOpenSave(state, view);
  const char* sameSize[] = {"40000", "300"};  // both two bytes
  int i = 0;
  const double sameTime = best(reps, [&] { onSaveChanges(state, view); }, [&] { quiet.money = sameSize[i++ % 2]; });
  const char* newSize[] = {"70000", "300"};   // three bytes, then two: every save changes the size
  i = 0;
  const double newTime = best(reps, [&] { onSaveChanges(state, view); }, [&] { quiet.money = newSize[i++ % 2]; });
  closeSave(state, view);

  const double openPeak = peakMiB([&] {
    SaveEditorState s;
    onOpenSave(s, view);
    closeSave(s, view);
  });
  const double savePeak = peakMiB([&] {
    SaveEditorState s;
    onOpenSave(s, view);
    quiet.money = "70000";
    onSaveChanges(s, view);
    closeSave(s, view);
  });

  const double mb = static_cast<double>(megabytes);
  std::printf("\n%zu MiB file (best of %d)\n", megabytes, reps);
  std::printf("  cat > /dev/null      %9.1f ms  %7.0f MiB/s\n", catTime * 1e3, mb / catTime);
  std::printf("  copy + fsync         %9.1f ms  %7.0f MiB/s\n", copyTime * 1e3, mb / copyTime);
  std::printf("  fresh memory, first touch of each page %5.1f ms\n", touchTime * 1e3);
  std::printf("  open command         %9.1f ms  %5.2f x cat            (goal <= 2); less the first touch: %.2f x cat\n",
              openTime * 1e3, openTime / catTime, (openTime - touchTime) / catTime);
  std::printf("  same-size save       %9.1f ms  %5.2f x cat            (goal <= 2)\n", sameTime * 1e3, sameTime / catTime);
  std::printf("  new-size save        %9.1f ms  %5.2f x copy + fsync   (goal <= 2)\n", newTime * 1e3, newTime / copyTime);
  std::printf("  peak memory: open %.0f MiB (%.2f x file), save %.0f MiB (%.2f x file)   (goal <= 2)\n", openPeak,
              openPeak / mb, savePeak, savePeak / mb);
  fs::remove(save);
  fs::remove(backupOf(save));
}

void benchSearch() {
  const std::size_t size = 64 << 20;
  Bytes data = randomBytes(size, 11);
  const Bytes patterns[] = {{'g', 'o', 'l', 'd', 'i'},
                            {'0', '1', '9', '-', 'T', 'h', 'i', 'e', 'f', '0', '4', 'i'}};
  // Each pattern once, at the very end, so both searches scan everything.
  for (const Bytes& pattern : patterns) {
    Bytes haystack = data;
    std::copy(pattern.begin(), pattern.end(), haystack.end() - static_cast<std::ptrdiff_t>(pattern.size()));
    volatile std::int64_t sink = 0;
    const double ours = best(10, [&] { sink = findBytes(haystack, pattern); });
    const double libc = best(10, [&] {
      sink = static_cast<const std::uint8_t*>(memmem(haystack.data(), haystack.size(), pattern.data(), pattern.size())) -
             haystack.data();
    });
    std::printf("  findBytes %2zu-byte pattern: %7.2f ms (%6.0f MiB/s), memmem %7.2f ms: %.2f x memmem's speed (goal >= 0.8)\n",
                pattern.size(), ours * 1e3, 64 / ours, libc * 1e3, libc / ours);
  }
}

// Two runs (processes) that open one save together and each save another
// amount, `pairs` times over, half of them with the day's backup still to
// make: what the save holds afterwards, against what the runs said.
void benchPairs(const fs::path& folder, int pairs) {
  constexpr std::size_t SIZE = 24 << 20;
  const fs::path save = folder / "Save1.rxdata";
  const fs::path copy = folder / "copy.rxdata";
  const char* amounts[] = {"70000", "40000"};  // a new size, the same size
  const std::string fields[] = {std::string("\x03\x70\x11\x01", 4), std::string("\x02\x40\x9c", 3)};
  makeSave(folder / "original", SIZE);
  std::ifstream originalIn(folder / "original", std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(originalIn)), std::istreambuf_iterator<char>());
  std::string expected[2];
  for (int k = 0; k < 2; ++k) {
    makeSave(folder / "expected", SIZE, fields[k]);
    std::ifstream in(folder / "expected", std::ios::binary);
    expected[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto contentOf = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  int none = 0, one = 0, both = 0, lost = 0, falseDone = 0, badBackup = 0;
  double pairTime = 0;
  for (int round = 0; round < pairs; ++round) {
    const bool backupDue = round % 2 == 0;
    fs::remove(backupOf(save));
    if (!backupDue) fs::copy_file(folder / "original", backupOf(save), fs::copy_options::overwrite_existing);
    fs::copy_file(folder / "original", save, fs::copy_options::overwrite_existing);
    const double start = now();
    pid_t runs[2];
    for (int k = 0; k < 2; ++k) {
      runs[k] = fork();
      if (runs[k] == 0) {
        Quiet quiet{save.string(), {}};
        const EditorView view = quiet.view();
        SaveEditorState state;
        onOpenSave(state, view);
        quiet.money = amounts[k];
        if (state.stored.saveFile) onSaveChanges(state, view);
        _exit(state.stored.saveFile ? 0 : 1);
      }
    }
    // In the order they end: of two that said done, the later wrote last.
    std::vector<int> done;
    for (int ended = 0; ended < 2; ++ended) {
      int status = 0;
      const pid_t pid = wait(&status);
      const int k = pid == runs[0] ? 0 : 1;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) done.push_back(k);
    }
    pairTime += now() - start;
    const std::string now = contentOf(save);
    (done.empty() ? none : done.size() == 1 ? one : both) += 1;
    // Lost: the save holds neither what it held nor the last done run's
    // amount. False done: the last run that said done is not in the save (an
    // earlier one was, until that run, which read it, changed it).
    if (now != (done.empty() ? original : expected[done.back()])) ++lost;
    if (!done.empty() && now != expected[done.back()]) ++falseDone;
    if (fs::exists(backupOf(save)) && contentOf(backupOf(save)) != original) ++badBackup;
  }
  makeSave(save, SIZE);
  const double catTime = best(5, [&] { catToNothing(save); });
  const double copyTime = best(5, [&] { durableCopy(save, copy); }, [&] { fs::remove(copy); });
  std::printf("\n%d pairs of runs saving one 24 MiB save at once (half with the backup due)\n", pairs);
  std::printf("  both done %d, one done %d, none done %d\n", both, one, none);
  std::printf("  lost edits %d, false done %d, wrong backups %d\n", lost, falseDone, badBackup);
  std::printf("  a pair takes %.1f ms; cat > /dev/null %.1f ms, copy + fsync %.1f ms\n", pairTime / pairs * 1e3,
              catTime * 1e3, copyTime * 1e3);
  for (const char* name : {"original", "expected", "copy.rxdata", "Save1.rxdata"}) fs::remove(folder / name);
  fs::remove(backupOf(save));
}

// Seconds that Ruby's own Marshal.load takes over every dump of `path`
// (classes made up as they come; a Table loads as nothing).
double rubyLoadSeconds(const fs::path& path) {
  const std::string command =
      "ruby -e '%w[Game_System Game_Party Game_Actor Game_Map Game_Event].each { |n| Object.const_set(n, Class.new) };"
      " class Table; def self._load(s) = new; end;"
      " File.open(ARGV[0], \"rb\") { |io| t = Time.now; Marshal.load(io) until io.eof?; print Time.now - t }' '" +
      path.string() + "'";
  FILE* ruby = popen(command.c_str(), "r");
  if (ruby == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(ruby, "%lf", &seconds) != 1) seconds = -1;
  pclose(ruby);
  return seconds;
}

// A save's summary (saveedit-cli info) and the open command (show) beside
// cat, on the saves bench/make_bench_saves.rb writes into `folder`; the walk
// of many small objects beside Ruby's own Marshal.load.
void benchSummary(const fs::path& folder) {
  const fs::path big = folder / "big_map.rxdata";
  const fs::path many = folder / "many_objects.rxdata";
  if (!fs::exists(big) || !fs::exists(many)) {
    std::printf("no saves in %s: run ruby bench/make_bench_saves.rb %s first\n", folder.c_str(), folder.c_str());
    return;
  }
  for (const fs::path& path : {big, many}) {
    const double mb = static_cast<double>(fs::file_size(path)) / (1 << 20);
    const double catTime = best(5, [&] { catToNothing(path); });
    const double infoTime = best(5, [&] { summariseSaveAt(path.string()); });
    Quiet quiet{path.string(), {}};
    const EditorView view = quiet.view();
    const double showTime = best(5, [&] {
      SaveEditorState state;
      onOpenSave(state, view);
      closeSave(state, view);
    });
    std::printf("\n%s, %.1f MiB (best of 5)\n", path.filename().c_str(), mb);
    std::printf("  cat > /dev/null      %9.1f ms\n", catTime * 1e3);
    std::printf("  info (read + walk)   %9.1f ms  %5.2f x cat   (goal <= 2 on the big map)\n", infoTime * 1e3,
                infoTime / catTime);
    std::printf("  show (open command)  %9.1f ms  %5.2f x cat   (goal <= 2 on the big map)\n", showTime * 1e3,
                showTime / catTime);
  }
  FileBytes content;
  const SaveFile file = openReadOnly(many.string()).value;
  readWholeFile(file, content);
  close(file);
  const double walkTime = best(5, [&] { summariseSave(content); });
  const double rubyTime = rubyLoadSeconds(many);
  const double peak = peakMiB([&] { summariseSaveAt(many.string()); });
  std::printf("  walk of %s in memory %.1f ms (%.0f MiB/s); Ruby's Marshal.load %.1f ms: %.1f x faster (goal >= 10)\n",
              many.filename().c_str(), walkTime * 1e3, static_cast<double>(content.size()) / (1 << 20) / walkTime,
              rubyTime * 1e3, rubyTime / walkTime);
  std::printf("  peak memory of info on it: %.0f MiB (%.2f x the file)\n", peak,
              peak / (static_cast<double>(content.size()) / (1 << 20)));
}

// saveedit-cli, built beside this program.
fs::path cliPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "saveedit-cli"; }

struct CliRun {
  double seconds = 0;
  double peakMiB = 0;  // the child's ru_maxrss
  int status = -1;
  double userSeconds = 0, systemSeconds = 0;  // the child's CPU time in user space and in the kernel
};

// One run of saveedit-cli with `args`, its output to /dev/null.
CliRun runCli(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string program = cliPath().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  CliRun run;
  const double start = now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = now() - start;
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
    run.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// Best time and highest peak of `reps` runs; `before` runs untimed ahead of
// each and gives the arguments.
CliRun bestCli(int reps, const std::function<std::vector<std::string>(int)>& argsOf) {
  CliRun best{1e30, 0, 0};
  for (int i = 0; i < reps; ++i) {
    const CliRun r = runCli(argsOf(i));
    best.seconds = std::min(best.seconds, r.seconds);
    best.peakMiB = std::max(best.peakMiB, r.peakMiB);
    if (r.status != 0) best.status = r.status;
  }
  return best;
}

std::vector<std::string> linesOf(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The machine's load: the averages over 1, 5 and 15 minutes.
std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double fileMiB(const fs::path& path) { return static_cast<double>(fs::file_size(path)) / (1 << 20); }

void printPeak(const char* what, const fs::path& path, const CliRun& r) {
  const double bound = 3 * fileMiB(path) + 16;
  std::printf("  peak memory of %-14s on %-22s %7.1f MiB; file %6.1f MiB, goal <= 3 x file + 16 = %6.1f MiB: %s%s\n", what,
              path.filename().c_str(), r.peakMiB, fileMiB(path), bound, r.peakMiB <= bound ? "met" : "OVER",
              r.status == 0 ? "" : " (the command failed)");
}

// saveedit-cli fields --json beside cat on the big map; set with 500
// changes beside set with one new-size change of the money, on the big
// save that holds the game's fields; peak memory of info, fields and set on
// every save, hostile ones included.
void benchFields(const fs::path& folder) {
  const fs::path bigMap = folder / "big_map.rxdata";
  const fs::path bigModel = folder / "big_model.rxdata";
  const fs::path manyActors = folder / "many_actors.rxdata";
  const fs::path manyVariables = folder / "many_variables.rxdata";
  for (const fs::path& p : {bigMap, bigModel, manyActors, manyVariables}) {
    if (!fs::exists(p)) {
      std::printf("no %s: run ruby bench/make_bench_saves.rb %s first\n", p.c_str(), folder.c_str());
      return;
    }
  }
  if (!fs::exists(cliPath())) {
    std::printf("no saveedit-cli beside this program\n");
    return;
  }
  constexpr int REPS = 5;
  auto fieldsOf = [](const fs::path& p) { return [p](int) { return std::vector<std::string>{"fields", "--json", p.string()}; }; };
  auto infoOf = [](const fs::path& p) { return [p](int) { return std::vector<std::string>{"info", p.string()}; }; };

  std::printf("\nsaveedit-cli fields --json (best of %d; load average %s)\n", REPS, loadAverage().c_str());
  for (const fs::path& p : {bigMap, bigModel}) {
    const double catTime = best(REPS, [&] { catToNothing(p); });
    const CliRun r = bestCli(REPS, fieldsOf(p));
    std::printf("  %-22s %6.1f MiB: %8.1f ms; cat %6.1f ms: %5.2f x cat (goal <= 2)%s\n", p.filename().c_str(), fileMiB(p),
                r.seconds * 1e3, catTime * 1e3, r.seconds / catTime, r.status == 0 ? "" : " (the command failed)");
    // The goal holds in every run, not in the best: each run beside a cat
    // of its own, every ratio, with the run's time in user space and in
    // the kernel, and info's (the same read and walk, no listing): the
    // kernel reads the file into memory fresh from the system, which cat,
    // reusing one small buffer, never takes.
    double worst = 0;
    for (int i = 0; i < REPS; ++i) {
      const double cat = best(1, [&] { catToNothing(p); });
      const CliRun r = runCli(fieldsOf(p)(i));
      const CliRun info = runCli(infoOf(p)(i));  // after: its memory, freed, would be the next run's
      worst = std::max(worst, r.seconds / cat);
      std::printf("    run %d: %6.1f ms (user %5.1f, kernel %5.1f); cat %6.1f ms: %5.2f x cat; info %6.1f ms (kernel %5.1f): %5.2f x cat\n",
                  i + 1, r.seconds * 1e3, r.userSeconds * 1e3, r.systemSeconds * 1e3, cat * 1e3, r.seconds / cat,
                  info.seconds * 1e3, info.systemSeconds * 1e3, info.seconds / cat);
    }
    std::printf("  %-22s worst of %d runs, each beside its own cat: %5.2f x cat (goal <= 2)\n", p.filename().c_str(), REPS, worst);
  }

  // A copy to change; today's backup made first, so each run times the
  // write alone (the first change of a day adds one copy of the file).
  const fs::path save = folder / "Save1.rxdata";
  fs::copy_file(bigModel, save, fs::copy_options::overwrite_existing);
  fs::copy_file(save, backupOf(save), fs::copy_options::overwrite_existing);
  std::vector<std::string> changeSets[2] = {linesOf(folder / "big_model.a.changes"), linesOf(folder / "big_model.b.changes")};
  for (std::vector<std::string>& set : changeSets) set.insert(set.begin(), {"set", save.string()});
  // Each run writes: the sets (and the amounts) take turns.
  const CliRun many = bestCli(REPS, [&](int i) { return changeSets[i % 2]; });
  const char* amounts[] = {"gold=70000", "gold=300"};  // three bytes, then two: every run changes the size
  const CliRun one = bestCli(REPS, [&](int i) { return std::vector<std::string>{"set", save.string(), amounts[i % 2]}; });
  std::printf("\nsaveedit-cli set on %s, %.1f MiB (best of %d)\n", bigModel.filename().c_str(), fileMiB(save), REPS);
  std::printf("  %zu changes in one set %8.1f ms%s\n", changeSets[0].size() - 2, many.seconds * 1e3,
              many.status == 0 ? "" : " (the command failed)");
  std::printf("  one new-size change of the money %8.1f ms%s\n", one.seconds * 1e3, one.status == 0 ? "" : " (the command failed)");
  std::printf("  time: %.2f x one change (goal <= 1.25)\n", many.seconds / one.seconds);
  std::printf("  peak memory: %zu changes %.1f MiB, one change %.1f MiB: %.2f x (goal <= 1.25)\n", changeSets[0].size() - 2,
              many.peakMiB, one.peakMiB, many.peakMiB / one.peakMiB);

  std::printf("\npeak memory (the highest of %d runs)\n", REPS);
  const fs::path repeatedKey = folder / "repeated_key.rxdata";  // hostile: 20 M pairs of one key
  for (const fs::path& p : {bigMap, bigModel, manyActors, manyVariables, repeatedKey}) {
    if (!fs::exists(p)) continue;
    printPeak("info", p, bestCli(REPS, infoOf(p)));
    printPeak("fields --json", p, bestCli(REPS, fieldsOf(p)));
  }
  printPeak("set (500)", save, many);
  for (const fs::path& p : {manyActors, manyVariables}) {
    fs::copy_file(p, save, fs::copy_options::overwrite_existing);
    const bool variables = p == manyVariables;  // the hostile actors' save has no Game_Variables
    printPeak("set", p, bestCli(REPS, [&](int i) {
                std::vector<std::string> args{"set", save.string(), amounts[i % 2]};
                if (variables) args.push_back(i % 2 ? "variable:7=1" : "variable:7=2");
                return args;
              }));
  }
  fs::remove(save);
  fs::remove(backupOf(save));
}

// Peak memory of fields, info and set on saves of 1 M and 2 M actors
// (and their times: the 2 M save's beside the 1 M one's, 2 for a time
// linear in the save), and of info on values nested as deep as the reader
// reads, each beside the file's size and the goal.
void benchActors(const fs::path& folder) {
  const fs::path saves[] = {folder / "actors_1m.rxdata", folder / "actors_2m.rxdata"};
  std::printf("\nsaveedit-cli on many actors and deep nesting (bench/make_bench_saves.rb)\n");
  for (const fs::path& p : saves) {
    if (!fs::exists(p)) {
      std::printf("no %s: run ruby bench/make_bench_saves.rb %s first\n", p.c_str(), folder.c_str());
      return;
    }
  }
  constexpr int REPS = 3;
  const fs::path save = folder / "Save1.rxdata";
  const char* amounts[] = {"gold=70000", "gold=300"};
  struct Command {
    const char* what;
    std::function<std::vector<std::string>(int)> argsOf;
  };
  double seconds[3][2] = {};
  std::printf("\npeak memory on many actors (the highest of %d runs)\n", REPS);
  for (int k = 0; k < 2; ++k) {
    fs::copy_file(saves[k], save, fs::copy_options::overwrite_existing);
    fs::copy_file(save, backupOf(save), fs::copy_options::overwrite_existing);  // today's backup made: set writes alone
    const Command commands[] = {
        {"fields --json", [&](int) { return std::vector<std::string>{"fields", "--json", save.string()}; }},
        {"info", [&](int) { return std::vector<std::string>{"info", save.string()}; }},
        {"set", [&](int i) { return std::vector<std::string>{"set", save.string(), amounts[i % 2]}; }},
    };
    for (int c = 0; c < 3; ++c) {
      const CliRun r = bestCli(REPS, commands[c].argsOf);
      printPeak(commands[c].what, saves[k], r);
      seconds[c][k] = r.seconds;
    }
  }
  std::printf("\ntime on 2 M actors against 1 M (best of %d; 2 is linear)\n", REPS);
  const char* names[] = {"fields --json", "info", "set"};
  for (int c = 0; c < 3; ++c) {
    std::printf("  %-14s %8.1f ms, %8.1f ms: %.2f\n", names[c], seconds[c][0] * 1e3, seconds[c][1] * 1e3,
                seconds[c][1] / seconds[c][0]);
  }
  const fs::path deep = folder / "deep.rxdata";
  if (fs::exists(deep)) printPeak("info", deep, bestCli(REPS, [&](int) { return std::vector<std::string>{"info", deep.string()}; }));
  fs::remove(save);
  fs::remove(backupOf(save));
}

}  // namespace

// A change of who is in the party (its dumps written again) beside one
// new-size change of the money, on a save of 24 MiB: time and peak memory.
void benchParty(const fs::path& folder) {
  const fs::path source = folder / "party_24m.rxdata";
  if (!fs::exists(source)) {
    std::printf("no %s: run ruby bench/make_bench_saves.rb %s first\n", source.c_str(), folder.c_str());
    return;
  }
  constexpr int REPS = 5;
  const fs::path save = folder / "Save1.rxdata";
  fs::copy_file(source, save, fs::copy_options::overwrite_existing);
  fs::copy_file(save, backupOf(save), fs::copy_options::overwrite_existing);  // today's backup made: set writes alone
  // Each run writes: the values take turns.
  const char* parties[] = {"party=2,1,5,4", "party=1,2,3,4"};
  const char* amounts[] = {"gold=70000", "gold=300"};
  const CliRun party = bestCli(REPS, [&](int i) { return std::vector<std::string>{"set", save.string(), parties[i % 2]}; });
  const CliRun money = bestCli(REPS, [&](int i) { return std::vector<std::string>{"set", save.string(), amounts[i % 2]}; });
  const double copyTime = best(REPS, [&] { durableCopy(save, folder / "copy.rxdata"); });
  fs::remove(folder / "copy.rxdata");
  std::printf("\nsaveedit-cli set on %s, %.1f MiB (best of %d)\n", source.filename().c_str(), fileMiB(save), REPS);
  std::printf("  a copy with fsync (yardstick)      %8.1f ms\n", copyTime * 1e3);
  std::printf("  one new-size change of the money   %8.1f ms%s\n", money.seconds * 1e3, money.status == 0 ? "" : " (the command failed)");
  std::printf("  a change of the party              %8.1f ms%s\n", party.seconds * 1e3, party.status == 0 ? "" : " (the command failed)");
  std::printf("  time: %.2f x the money's (goal <= 1.5)\n", party.seconds / money.seconds);
  std::printf("  peak memory: party %.1f MiB, money %.1f MiB: %.2f x (goal <= 1.5)\n", party.peakMiB, money.peakMiB,
              party.peakMiB / money.peakMiB);
  fs::remove(save);
  fs::remove(backupOf(save));
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "party") == 0) {
    benchParty(argv[2]);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "actors") == 0) {
    benchActors(argv[2]);
    return 0;
  }
  const fs::path folder = fs::temp_directory_path() / ("saveedit-bench-" + std::to_string(getpid()));
  if (argc >= 3 && std::strcmp(argv[1], "summary") == 0) {
    benchSummary(argv[2]);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "fields") == 0) {
    benchFields(argv[2]);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "pairs") == 0) {
    fs::create_directories(folder);
    benchPairs(folder, argc >= 3 ? std::atoi(argv[2]) : 100);
    fs::remove_all(folder);
    return 0;
  }
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atoi(argv[i])));
  if (sizes.empty()) sizes = {1, 64, 512};
  fs::create_directories(folder);
  std::printf("Search over 64 MiB of random bytes\n");
  benchSearch();
  for (std::size_t mb : sizes) benchFile(folder, mb);
  fs::remove_all(folder);
  return 0;
}
