/*
 * Chooses and installs desktop wallpapers, copies bonus files into the user's folders, and reports
 * the game, module and wallpaper folders. The screen's shape, measured by a replaceable size
 * source or else the desktop size, picks a wallpaper file name. ApplyDesktopWallpaper then matches
 * $XDG_CURRENT_DESKTOP to a desktop tool and runs it through RunTool, without a shell. The only
 * shared state is gScreenSize, set by SetScreenSizeSource, which overrides the desktop query
 * whenever it holds a function. Most failures are logged as warnings and reported as false rather
 * than thrown.
 */
#include "Orrery/Engine/SystemExtras.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/SaveFolder.h"
#include "framework/Engine.h"
#include "platform/core/LUX_Impl.h"
#include "platform/files/FilePath.h"
#include "platform/os/PathResolver.h"
#include "platform/os/UserFolders.h"
#include "platform/os/Window.h"
#include "platform/pictures/PictureDecoder.h"

namespace fs = std::filesystem;

namespace Orrery {

namespace {

// When it holds a function, that function answers every screen-size query in place of the desktop.
// It is empty by default, so the system's desktop size is used.
std::function<bool(int&, int&)> gScreenSize;

bool ScreenSize(int& w, int& h) {
  if (gScreenSize) return gScreenSize(w, h);
  return lux::os::GetDesktopSize(w, h);
}

// A failed size read falls back to the 1024x768 shape, so that a wallpaper file is still chosen.
EScreenShape CurrentShape() {
  int w = 0, h = 0;
  if (!ScreenSize(w, h)) {
    CGameLog::Instance().Warning("The screen size cannot be read; the wallpaper is chosen for 1024x768.");
    return EScreenShape::Standard1024;
  }
  return ClassifyScreen(w, h);
}

bool EndsWithSlash(const std::string& s) { return !s.empty() && s.back() == '/'; }

// A file of the game's folder, as the disk names it.
std::string GameFile(const std::string& name) { return lux::os::ResolvePath(GetGameFolder() + name); }

// Runs a program with its arguments (no shell); its exit status, or -1 when it
// cannot be started. output, when given, receives what it writes.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr) {
  // argv points into the strings of args, so args must outlive the spawn. The trailing null ends
  // the list, as the exec family requires.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  // The pipe exists only when output is wanted; O_CLOEXEC keeps its ends out of the child apart
  // from the stdout copy made by dup2. If pipe2 fails, output stays empty and the child writes to
  // the inherited stdout.
  if (output && pipe2(pipeFds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  }
  // Standard input comes from /dev/null so that a tool cannot block waiting for input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  std::vector<char*> env = lux::os::ChildEnvironment();
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end before reading; otherwise read would never return 0,
  // because a writer would still be open.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (rc != 0) {
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    return -1;
  }
  if (pipeFds[0] >= 0) {
    char buffer[4096];
    // Reads until end of file. EINTR retries the read, and any other error stops with the text
    // gathered so far.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      output->append(buffer, size_t(n));
    }
    close(pipeFds[0]);
  }
  int status = 0;
  // Waits again when a signal interrupts the wait, so the child is always reaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool ended by a signal reports -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// file:// address of an absolute path, every byte outside the unreserved set
// and '/' percent-encoded.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += char(c);
    } else {
      char hex[4];
      // Four bytes hold '%', two hex digits and the terminator.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

// The desktop names of $XDG_CURRENT_DESKTOP, upper case.
std::vector<std::string> DesktopNames() {
  std::vector<std::string> names;
  const char* value = std::getenv("XDG_CURRENT_DESKTOP");
  std::string current;
  // For example, "ubuntu:GNOME" gives {"UBUNTU", "GNOME"}. Empty parts, as in "a::b", are dropped.
  for (const char* p = value ? value : "";; ++p) {
    if (*p == ':' || *p == '\0') {
      if (!current.empty()) names.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += char(std::toupper(static_cast<unsigned char>(*p)));
    }
  }
  return names;
}

// Sets every xfce4-desktop property ending in "/last-image" to the file. It returns true only when
// all of those sets succeed, and false when the property list cannot be read.
bool SetWithXfconf(const std::string& file) {
  std::string list;
  if (RunTool({"xfconf-query", "-c", "xfce4-desktop", "-l"}, &list) != 0) return false;
  bool any = false, ok = true;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    const std::string property = list.substr(start, end - start);
    start = end + 1;
    const std::string tail = "/last-image";
    if (property.size() < tail.size() || property.compare(property.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    any = true;
    // RunTool comes before ok in the test, so every property is still tried after one fails.
    ok = RunTool({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", file}) == 0 && ok;
  }
  // When no last-image property exists yet, this creates the first monitor's property (-n) as a
  // string.
  if (!any)
    ok = RunTool({"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-n",
                  "-t", "string", "-s", file}) == 0;
  return ok;
}

}  // namespace

EScreenShape ClassifyScreen(int width, int height) {
  // Only exact 4:3 sizes count, and 64-bit products prevent overflow. For example, 800x600 gives
  // 2400 == 2400 and is narrower than 1024, so it is Narrow43. 1920x1080 is Other.
  if (width <= 0 || height <= 0 || int64_t(width) * 3 != int64_t(height) * 4) return EScreenShape::Other;
  if (width == 1024) return EScreenShape::Standard1024;
  return width < 1024 ? EScreenShape::Narrow43 : EScreenShape::Wide43;
}

const char* WallpaperSuffix(EScreenShape shape) {
  switch (shape) {
    case EScreenShape::Standard1024: return "-1024x768.bmp";
    case EScreenShape::Narrow43: return "-800x600.bmp";
    case EScreenShape::Wide43: return "-1280x960.bmp";
    case EScreenShape::Other: break;
  }
  // Other, and any value outside the enum, gets the 1280x800 file.
  return "-1280x800.bmp";
}

std::string GetModuleFolder() {
  std::error_code ec;
  // If the link cannot be read, exe is empty and "./" is returned.
  std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  const size_t slash = exe.find_last_of('/');
  // The folder keeps its trailing slash.
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string GetGameFolder() {
  std::error_code ec;
  std::string cwd = fs::current_path(ec).string();
  // An error or an empty working directory gives "./".
  if (ec || cwd.empty()) return "./";
  if (!EndsWithSlash(cwd)) cwd += '/';
  return cwd;
}

std::string GetWallpaperFolder() {
  const std::string documents = lux::os::GetUserFolder(lux::os::UserFolder::Documents);
  if (!documents.empty()) {
    // The Documents candidate is normalised and used only when it is writable. Otherwise the
    // engine's save folder is used, else "./"; each result ends with '/'.
    std::string folder = GetSaveFolderCandidate(documents, "\\");
    if (!folder.empty()) folder = fs::path(folder).lexically_normal().string();
    if (!folder.empty() && IsFolderWritable(folder)) return EndsWithSlash(folder) ? folder : folder + '/';
  }
  std::string save;
  if (SOLVFramework::CEngine* engine = SOLVFramework::GetEngine()) save = engine->GetSaveFolder();
  if (save.empty()) save = "./";
  if (!EndsWithSlash(save)) save += '/';
  return save;
}

bool ApplyDesktopWallpaper(const std::string& file) {
  CGameLog& log = CGameLog::Instance();
  const std::vector<std::string> desktops = DesktopNames();
  auto is = [&](const char* name) {
    for (const std::string& d : desktops)
      if (d == name) return true;
    return false;
  };
  std::string tool;
  int status = -1;
  // The desktops are tried in this order and the first match wins. A value listing both CINNAMON
  // and GNOME therefore uses Cinnamon's key.
  if (is("X-CINNAMON") || is("CINNAMON")) {
    tool = "gsettings";
    status = RunTool({tool, "set", "org.cinnamon.desktop.background", "picture-uri", FileUri(file)});
  } else if (is("MATE")) {
    tool = "gsettings";
    status = RunTool({tool, "set", "org.mate.background", "picture-filename", file});
  } else if (is("GNOME") || is("UNITY") || is("BUDGIE") || is("PANTHEON") || is("UBUNTU")) {
    tool = "gsettings";
    status = RunTool({tool, "set", "org.gnome.desktop.background", "picture-uri", FileUri(file)});
    // The dark style's picture (newer desktops; older ones lack the key).
    if (status == 0) RunTool({tool, "set", "org.gnome.desktop.background", "picture-uri-dark", FileUri(file)});
  } else if (is("KDE")) {
    tool = "plasma-apply-wallpaperimage";
    status = RunTool({tool, file});
  } else if (is("XFCE")) {
    tool = "xfconf-query";
    // The boolean becomes a status of 0 or 1, so the shared report below applies to it too.
    status = SetWithXfconf(file) ? 0 : 1;
  } else if (is("LXQT")) {
    tool = "pcmanfm-qt";
    status = RunTool({tool, "--set-wallpaper=" + file});
  } else if (is("LXDE")) {
    tool = "pcmanfm";
    status = RunTool({tool, "--set-wallpaper=" + file});
  }
  // An empty tool means no desktop name was recognised.
  if (tool.empty()) {
    const char* name = std::getenv("XDG_CURRENT_DESKTOP");
    log.Warning("The wallpaper cannot be set on this desktop (" + std::string(name && *name ? name : "none named") +
                "); the picture is " + file);
    return false;
  }
  if (status != 0) {
    log.Warning("The wallpaper could not be set: " + tool +
                (status < 0 ? std::string(" is not installed or could not be started")
                            : " failed with status " + std::to_string(status)) +
                "; the picture is " + file);
    return false;
  }
  log.Info("Wallpaper set through " + tool + ": " + file);
  return true;
}

void SetSystemWallpaper(const std::string& prefix) {
  // For example, prefix "Wall" on a 1280x960 screen gives "Wall-1280x960.bmp" in the game folder.
  ApplyDesktopWallpaper(GameFile(prefix + WallpaperSuffix(CurrentShape())));
}

void SetSystemWallpaper(const std::string& p1024, const std::string& pNarrow, const std::string& pWide43,
                        const std::string& pOther) {
  // Other keeps this default.
  const std::string* chosen = &pOther;
  switch (CurrentShape()) {
    case EScreenShape::Standard1024: chosen = &p1024; break;
    case EScreenShape::Narrow43: chosen = &pNarrow; break;
    case EScreenShape::Wide43: chosen = &pWide43; break;
    case EScreenShape::Other: break;
  }
  ApplyDesktopWallpaper(GameFile(*chosen));
}

bool SetSystemWallpaper(const std::string& p43, const std::string& pOther) {
  auto exists = [](const std::string& name) {
    try {
      // A check that throws counts as a missing file.
      return IsFileExists(name);
    } catch (const std::exception&) {
      return false;
    }
  };
  // The check passes when either file exists; the screen shape then decides which of the two is
  // read.
  if (!exists(p43) && !exists(pOther)) return false;
  const std::string& chosen = CurrentShape() == EScreenShape::Other ? pOther : p43;
  CGameLog& log = CGameLog::Instance();

  std::ifstream in(GameFile(chosen), std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedPicture picture;
  if (!in.is_open() || !DecodePicture(data.data(), data.size(), picture)) {
    log.Warning("Wallpaper picture " + chosen + " could not be loaded.");
    return false;
  }
  // The BMP is named after the chosen file's name with ".bmp" added, inside the wallpaper folder.
  const std::string target = GetWallpaperFolder() + ExtractFileName(chosen) + ".bmp";
  // The decoded pixels are 32-bit ARGB words: B, G, R, A bytes in memory.
  if (!LUX_Impl::_WriteBmp(target, reinterpret_cast<const uint8_t*>(picture.pixels.data()), picture.width,
                           picture.height, false)) {
    log.Warning("Wallpaper " + target + " could not be written.");
    return false;
  }
  ApplyDesktopWallpaper(target);
  return true;
}

void SetSystemScreenSaver(const std::string& name) {
  CGameLog::Instance().Warning("Screen savers cannot be installed on this system; " + name + " is not installed.");
}

bool SaveResourceIntoUserFolder(EBonusFolder which, const std::string& source, const std::string& destination) {
  CGameLog& log = CGameLog::Instance();
  // The three-character set includes '\0', so a name with an embedded null is refused as well as
  // "a/b" or "a\b".
  const bool badName = destination.empty() || destination == "." || destination == ".." ||
                       destination.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
  if (badName) {
    log.Warning("Bonus file " + source + " not copied: \"" + destination +
                "\" is not a plain file name (no folders, \".\" or \"..\").");
    return false;
  }
  // Any value other than Documents or Music maps to Pictures.
  const lux::os::UserFolder kind = which == EBonusFolder::Documents ? lux::os::UserFolder::Documents
                                   : which == EBonusFolder::Music   ? lux::os::UserFolder::Music
                                                                    : lux::os::UserFolder::Pictures;
  const std::string folder = lux::os::GetUserFolder(kind);
  if (folder.empty() || !lux::os::CreateFolderPath(folder)) {
    log.Warning("Bonus file " + source + " not copied: the folder " + (folder.empty() ? "(no home)" : folder) +
                " cannot be made.");
    return false;
  }
  const std::string from = GameFile(source);
  const std::string to = folder + destination;
  // The copy first goes to "<destination>.part" in the same folder, so the rename stays within one
  // folder.
  const std::string temporary = to + ".part";
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) {
    log.Warning("Bonus file " + source + " not copied: it does not exist.");
    return false;
  }
  // Written beside the destination and then renamed over it: an existing copy
  // is replaced whole or not at all.
  fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
  // The rename runs only after the copy succeeded; the single ec carries whichever step failed
  // first.
  if (!ec) fs::rename(temporary, to, ec);
  if (ec) {
    std::error_code ignored;
    // A partial or leftover ".part" file is removed, and errors from removing it are ignored.
    fs::remove(temporary, ignored);
    log.Warning("Bonus file " + source + " not copied to " + to + ": " + ec.message());
    return false;
  }
  log.Info("Bonus file copied: " + to);
  return true;
}

// Passing an empty function restores the desktop size query.
void SetScreenSizeSource(std::function<bool(int&, int&)> source) { gScreenSize = std::move(source); }

}  // namespace Orrery
