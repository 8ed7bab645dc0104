#include "src/Base/GameApp.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Core/Log/LogBridges.h"
#include "Orrery/Engine/Console.h"
#include "Orrery/Engine/Cursor.h"
#include "Orrery/Engine/DisplayChecks.h"
#include "Orrery/Engine/MouseHolder.h"
#include "Orrery/Engine/SaveFolder.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/TextConvert.h"
#include "platform/os/GlDriverPreload.h"
#include "platform/os/MemoryReuse.h"
#include "platform/os/OutOfMemory.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SignalWait.h"
#include "platform/os/StartupMarks.h"
#include "platform/os/Window.h"
#include "platform/pictures/PicturePrefetch.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/StartupPictures.h"
#include "platform/resources/luxScriptResources.h"
#include "platform/text/TextTable.h"
#include "platform/text/luxFont.h"
#include "script/ScriptHost.h"
#include "script/ScriptHostStart.h"
#include "src/Base/GameAppBindings.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Base/ScriptBindings.h"
#include "src/Game/GameObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

const char* const kProductTitle = "Lumaris: Tidesong";
const char* const kCollectorsEditionSuffix = " Collector's Edition ";
const char* gDefaultFontName = "data/Font/comics.fnt";

namespace {
// The scripts the engine runs itself.
const char* const kConstantsScript = "data/Scripts/Constants.lua";
const char* const kGameInitScript = "data/Scripts/GameInit.lua";
// The window's icon: a picture of the game folder (up to 1024 x 1024 pixels).
const char* const kWindowIconFile = "data\\Texture\\Icon.png";
// The compiler's build date: "Mmm dd yyyy".
const char* const kBuildDate = __DATE__;
// The main thread's heap that a start of the sample game fills (the driver's
// context and texture storage, the first pictures, the scripts): about 30 MB.
constexpr std::size_t kStartHeapBytes = 28u << 20;
constexpr std::size_t kStartHeapFillStep = 2u << 20;
}  // namespace

bool GameApp::ReadCollectorsEditionFlag() {
  // Looked up protected first (a metatable on the globals may raise for a
  // missing name); the flag counts only as the boolean true.
  CScriptHost& host = CScriptHost::Instance();
  if (!host.GlobalDefined("IS_COLLECTORS_EDITION", false)) return false;
  lua_State* L = host.GetState();
  lua_pushliteral(L, "IS_COLLECTORS_EDITION");
  lua_rawget(L, LUA_GLOBALSINDEX);
  const bool ce = lua_isboolean(L, -1) && lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return ce;
}

GameApp::GameApp() {
  // A write past the process's file-size limit fails (EFBIG) as on a full disk,
  // instead of ending the game by SIGXFSZ in the middle of a row or a save.
  lux::os::IgnoreFileSizeLimitSignal();
  // Texture messages go to the game's HTML log from the first picture on.
  Orrery::InstallLogBridges();
  // Before any thread starts: a failed allocation anywhere ends the run in order
  // (platform/os/OutOfMemory.h, CEngine::EndForLackOfMemory).
  lux::os::InstallMemoryReserve();
  // Before any thread starts (it changes the environment) and before the driver loads.
  lux::os::RequestThreadedGlDriver();
  lux::os::StartGlDriverPreload();
  // Before the first pictures decode: their blocks are reused, not faulted in anew.
  lux::os::KeepFreedMemoryForReuse();
  // The start's allocations on this thread in large pages where the system offers them.
  lux::os::UseLargePagesForHeap(kStartHeapBytes);
  mResourceScript = "data\\Resource\\main.res";
  mMissingStartFiles = MissingStartFiles(mResourceScript);
  mNoGameData = mMissingStartFiles.size() == 3;
  // The pictures every start decodes (the built-in font, the Init resource
  // group, the default font's pages) decode on a worker while the script host,
  // the window and the graphics driver start; the loads take them from there.
  if (!mNoGameData) lux::res::StartEarlyPictureDecoding(mResourceScript, {gDefaultFontName});
  lux::os::MarkStartup("early decoding started");
  // The script host starts on a worker (the Lua state and the engine's script
  // interface, every layer's, lowest first; then the screen size) while this
  // thread starts SDL's video to measure the display; nothing here enters the
  // host until it is done. "data/Scripts/Constants.lua" runs on this thread
  // afterwards: a game's Constants.lua may call any engine function (input
  // state, display queries, the log), which belong to this thread and must not
  // run while it starts the video.
  CScriptHost::AddBindings(&RegisterEngineScriptBindings);
  CScriptHostStart scripts([] {
    CScriptHost& host = CScriptHost::Instance();
    host.SetGlobal("SCR_W", 1024);
    host.SetGlobal("SCR_H", 768);
  });
  mScreenWidth = 1024.0f;
  mScreenHeight = 768.0f;
  mContentWidth = 1366.0f;
  mContentHeight = 768.0f;
  // The scaled full-screen mode's display size, matched to the monitor's shape.
  Orrery::ChooseDeviceSize(1024.0f, 768.0f, mDeviceWidth, mDeviceHeight, true);
  lux::os::MarkStartup("video started, display measured");
  scripts.Wait();
  lux::os::MarkStartup("script host ready");
  if (!mNoGameData) CScriptHost::Instance().RunFile(kConstantsScript);  // (without a game, Init says what is missing)
  lux::os::MarkStartup("Constants.lua");
  // The window's creation waits for the GL driver that the worker is loading:
  // meanwhile this thread makes the large pages its start will use.
  while (lux::os::GlDriverLoading() && lux::os::FillLargePageHeap(kStartHeapFillStep)) {
  }
  lux::os::MarkStartup("heap filled while the driver loads");

  mCollectorsEdition = ReadCollectorsEditionFlag();
  const Orrery::SSaveFolderChoice saveFolder =
      Orrery::ChooseSaveFolder(Orrery::SaveFolderTail(mCollectorsEdition), "./");
  mSaveFolder = saveFolder.folder;
  if (saveFolder.fallback) CGameLog::Instance().Warning("Unable to find suitable folder to save data.");
  // The player's profiles are in the folder that failed: say where the game saves instead.
  const std::string moved = Orrery::DescribeSaveFolderChoice(saveFolder);
  if (!moved.empty()) CGameLog::Instance().Warning(moved);

  mIconName = kWindowIconFile;
  mVersion = std::string(" build ") + kBuildDate;
  mWindowTitle = kProductTitle;
  if (mCollectorsEdition) mWindowTitle += kCollectorsEditionSuffix;
}

GameApp::~GameApp() {
  lux::pictures::FinishPrefetch();  // a start that failed may have left some
  EndGame();
}

void GameApp::EndGame() {
  // The screens go without the game manager's say (it lives until the process
  // ends): it lets go of them now, and their deletion does not move the focus
  // or the current screen back through the stack. A game manager that was
  // never created is not created here.
  CGameManager* manager = CGameManager::InstanceIfCreated();
  if (manager) manager->ForgetScreens();
  // The scripts' last callbacks (OnDefaultBeforeDestroy, OnDefaultDestroy,
  // ScreenDidFinish) run now, from this destructor's start, while the
  // application, the engine, the entity list and the game manager are whole:
  // they may call "APP", "GM" and make entities, which go in the next round.
  CEntityManager* list = GetEntityManager();
  CScriptHost* host = *CScriptHost::InstanceSlot();
  if (list && !list->DeleteAll(kLastCallbackRounds)) {
    CGameLog::Instance().Warning("The game's last callbacks made entities again and again (" +
                                 std::to_string(kLastCallbackRounds) +
                                 " rounds): the scripts are called no more, and the rest go without them");
    if (host) host->EndCalls();
    list->DeleteAll(kLastCallbackRounds);
  }
  // The script state closes next, before anything its bindings reach is
  // destroyed: the finalizers of what the scripts still hold run with
  // everything whole. What they make goes after, without calling a script and
  // without its script objects (the host let go of them before the close).
  // A screen they made current is let go of as those above were.
  if (host) host->Close();
  if (CGameManager* after = CGameManager::InstanceIfCreated()) after->ForgetScreens();
  if (list) list->DeleteAll(kLastCallbackRounds);
}

std::vector<std::string> GameApp::MissingStartFiles(const std::string& resourceScript) {
  std::vector<std::string> missing;
  for (const std::string& name : {std::string(kConstantsScript), std::string(kGameInitScript), resourceScript}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(lux::os::ResolvePath(name), ec)) missing.push_back(name);
  }
  return missing;
}

void GameApp::ReportNoGameData() {
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();
  std::string files;
  for (size_t i = 0; i < mMissingStartFiles.size(); ++i) {
    if (i > 0) files += i + 1 == mMissingStartFiles.size() ? " and " : ", ";
    files += "\"" + lux::os::ToForwardSlashes(mMissingStartFiles[i]) + "\"";
  }
  const std::string text = "No game data in " + folder + ": " + files +
                           " are missing. Start the game in its own folder, the one that holds \"data\".";
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  LoadSettings();  // the plain log in the save folder
  LogError("ERORR: " + text, text);
  LUX* lux = mLux;
  lux::os::ShowMessageBox(mWindowTitle, text, lux::os::MessageIcon::Error, [lux](const std::string& line) {
    if (lux) lux->System_WriteLog(line.c_str());
  });
}

bool GameApp::Init() {
  if (mNoGameData) {
    ReportNoGameData();
    return false;
  }
  mCollectorsEdition = ReadCollectorsEditionFlag();
  {
    // A loaded text table may name the title of each edition.
    const char* key = mCollectorsEdition ? "TITLE_CE" : "TITLE_SE";
    TextTable& texts = TextTable::Instance();
    if (texts.HasString(key)) mWindowTitle = texts.GetString(key);
  }
  if (!CApplication::Init()) return false;
  lux::os::MarkStartup("application started");
  SetFactory(std::make_shared<Orrery::CFactory>());  // game screens make CGameObjects
  SetCursorMode(Orrery::CURSOR_CUSTOM);

  // A start-up script that called os.exit ends the start (Constants.lua here;
  // GameInit.lua and InitResources below): the start's later scripts do not
  // run, and no frame runs (CEngine::Run); the game then ends as usual.
  if (ScriptExitAnswered()) return true;
  CGameManager& manager = CGameManager::Instance();  // runs data/Scripts/GameInit.lua
  if (ScriptExitAnswered()) return true;
  manager.SetPlayersFile("data\\users.xml");
  lux::os::MarkStartup("game manager made (GameInit.lua)");
  manager.LoadProfiles();
  // From here on every end saves the players (an os.exit in the start's
  // scripts too), and the engine calls the game's callbacks.
  mStarted = true;
  lux::os::MarkStartup("players loaded");
  PublishGameApp(this);  // the global "APP"
  // The developer console (its creation calls "RegisterConsoleCommands"),
  // hidden until the developer opens it.
  if (Orrery::CConsole* console = Orrery::CConsole::Instance()) console->Hide();
  CScriptHost& host = CScriptHost::Instance();
  {
    TextTable& texts = TextTable::Instance();
    if (texts.IsCorrupted()) {
      // The string is the file's own text: any bytes, any length.
      const std::string text = "strings.txt is corrupted, last valid string:\n" + LogSafeText(texts.LastValid());
      host.ConsolePrint(text);
      CGameLog::Instance().Warning(text);
    }
  }
  Orrery::PublishMouseHolder();  // the global "MouseHolder"

  // The default font, shared by name: drawn smaller and tighter than designed.
  {
    Orrery::CResourceManager::FontHandle font = Orrery::CResourceManager::Instance()->GetFont(gDefaultFontName);
    if (luxFont* f = font.Get()) {
      f->scale = 0.7f;
      f->tracking = -9.0f;
    }
  }

  lux::os::MarkStartup("bindings, console, default font");
  if (!ScriptExitAnswered()) host.CallFunction("InitResources");
  lux::os::MarkStartup("InitResources");
  mLux->System_SetFlag(KeepRunning, true);
  mLux->System_SetFlag(ClampTextures, true);
  mEngineCursorOn = false;
  SetCustomCursor("CursorDefault");
  if (!ScriptExitAnswered()) host.CallFunction("StartApplication");
  lux::os::MarkStartup("StartApplication");
  // What the start did not take is not needed.
  lux::pictures::FinishPrefetch();
  return true;
}

bool GameApp::Update(float dt) {
  {
    const std::string cursor = mPendingCursor.Step(dt);
    if (!cursor.empty()) SetCustomCursor(cursor);
  }
  if (CGameManager* manager = CGameManager::InstanceIfCreated()) {
    Orrery::Timer& timer = manager->GetGlobalTimer();
    if (!timer.IsPaused()) timer.Update(dt);
  }
  return CApplication::Update(dt);
}

bool GameApp::Render() {
  // The strips that frame the 1024-pixel picture on a wide screen.
  if (mLux && mLux->System_GetFlag(DesktopScaled) && IsFullScreen() && !mStripesDisabled) {
    if (luxScriptResources* resources = GetResourceScriptManager()) {
      if (luxSprite* left = resources->FindSprite("WideScreenStripL")) left->DrawAt(-171.0f, 0.0f);
      if (luxSprite* right = resources->FindSprite("WideScreenStripR")) right->DrawAt(1008.0f, 0.0f);
    }
  }
  return CApplication::Render();
}

bool GameApp::FocusLost() {
  CApplication::FocusLost();
  if (mStarted) {
    CScriptHost::Instance().CallFunction("AppFocusLost");
    mLux->System_SetFlag(KeepRunning, true);
    LUX* lux = mLux;
    CGameManager::Instance().GetGlobalTimer().Add([lux] { lux->System_SetFlag(KeepRunning, false); }, 1.0f,
                                                  std::string(__FILE__) + ":" + std::to_string(__LINE__), false, 0.0f,
                                                  -1.0f, false);
  }
  return false;
}

bool GameApp::FocusGain() {
  CApplication::FocusGain();
  if (mStarted) CScriptHost::Instance().CallFunction("AppFocusGain");
  return false;
}

bool GameApp::Exit() {
  PerformExit();
  return false;  // the window stays; the loop ends by the exit flag
}

void GameApp::PerformExit() {
  mExitFlag = true;
  if (mLux) mLux->IniWriteInt("SYSTEM", "Windowed", mLux->System_GetFlag(Windowed) ? 1 : 0);
  // Before the players were read there is nothing to save, and an empty list
  // must not overwrite the players file.
  if (!mStarted) return;
  if (CGameManager* manager = CGameManager::InstanceIfCreated()) manager->SavePlayers();
}

std::string GameApp::ExitSaveText() const {
  const CGameManager* manager = CGameManager::InstanceIfCreated();
  if (manager == nullptr || !mStarted) return "The game ends.";
  if (!manager->GetSavingRefusedReason().empty())
    return "Nothing is saved in this run (" + manager->GetSavingRefusedReason() + " at start), and the game ends.";
  const Orrery::CPlayerProfiles::SSaveOutcome& outcome = manager->GetLastSaveOutcome();
  if (outcome.notSaved.empty() && outcome.playersFile.empty()) return "The players are saved and the game ends.";
  // Which players the save wrote and which it could not (each has its own row above).
  auto quoted = [](const std::string& name) { return "\"" + LogSafeText(name, 80) + "\""; };
  const std::vector<Orrery::SPlayer*>& players = manager->GetPlayers();
  std::vector<std::string> saved;
  for (const Orrery::SPlayer* p : players)
    if (std::none_of(outcome.notSaved.begin(), outcome.notSaved.end(),
                     [&](const auto& failed) { return failed.first == p->name; }))
      saved.push_back(p->name);
  constexpr size_t kNamed = 5;
  std::string text = "Saved: ";
  if (saved.size() <= kNamed) {
    for (size_t i = 0; i < saved.size(); ++i) text += (i ? ", " : "") + quoted(saved[i]);
    if (saved.empty()) text += "no player";
    text += " (" + std::to_string(saved.size()) + " of " + std::to_string(players.size()) + " players)";
  } else {
    text += std::to_string(saved.size()) + " of " + std::to_string(players.size()) + " players";
  }
  if (!outcome.notSaved.empty()) {
    text += "; not saved: ";
    for (size_t i = 0; i < outcome.notSaved.size() && i < kNamed; ++i)
      text += (i ? ", " : "") + quoted(outcome.notSaved[i].first) + " (" + outcome.notSaved[i].second + ")";
    if (outcome.notSaved.size() > kNamed) text += " and " + std::to_string(outcome.notSaved.size() - kNamed) + " more";
  }
  if (!outcome.playersFile.empty()) text += "; the players file is not written (" + outcome.playersFile + ")";
  return text + ". The game ends.";
}

void GameApp::DisplayMessage(const std::string& title, const std::string& text) {
  if (mStarted) {
    CScriptHost::Instance().CallFunction("DisplayMessage", title, text);
  } else {
    ShowMessage(title, text);
  }
}

void GameApp::FullScreenChanged() {
  if (mStarted) CScriptHost::Instance().CallFunction("FullScreenChange");
  // The player's own setting follows the switch.
  if (CGameManager* manager = CGameManager::InstanceIfCreated())
    if (Orrery::SPlayer* player = manager->GetCurrPlayer()) player->preferences.fullScreen = IsFullScreen();
}

std::string SPendingCursor::Step(float dt) {
  if (name.empty()) return std::string();
  delay -= dt;
  if (delay > 0.0f) return std::string();
  delay = 0.0f;
  std::string ready;
  ready.swap(name);
  return ready;
}

void GameApp::SetPendingCustomCursor(const std::string& name, float delay) { mPendingCursor.Set(name, delay); }

float GameApp::GetCurrentTime() const { return mLux ? mLux->GetTotalTime() : 0.0f; }

std::string GameApp::ReadWebAddress(const std::string& fileName) {
  std::ifstream in(lux::os::ResolvePath(fileName), std::ios::binary);
  if (!in) return std::string();
  std::string line;
  std::getline(in, line);
  // Blanks around the address (and a Windows line end) are not part of it.
  const char* const kBlanks = " \t\r\n\v\f";
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
  auto startsNoCase = [&line](const char* prefix) {
    for (std::size_t i = 0; prefix[i] != 0; ++i) {
      if (i >= line.size()) return false;
      char c = line[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  std::size_t schemeLength = 0;
  if (startsNoCase("http://"))
    schemeLength = 7;
  else if (startsNoCase("https://"))
    schemeLength = 8;
  if (schemeLength == 0 || line.size() == schemeLength) return std::string();
  // An address has no blanks or control characters.
  for (unsigned char c : line)
    if (c <= 0x20 || c == 0x7F) return std::string();
  return line;
}

void GameApp::OpenUrlFromFile(const std::string& fileName) {
  const std::string address = ReadWebAddress(fileName);
  if (!address.empty() && mLux) mLux->System_ShellOpen(address.c_str());
}
