#include "Orrery/Engine/Console.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "Orrery/Core/Log/ConsoleLines.h"
#include "Orrery/Core/Log/GameLog.h"
#include "framework/Engine.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX.h"
#include "platform/drawing/DebugDraw.h"
#include "platform/files/FilePath.h"
#include "platform/os/PathResolver.h"
#include "platform/os/Window.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/luxFont.h"
#include "script/ScriptLuabind.h"  // the console passes itself to script functions

namespace Orrery {
namespace {

CConsole* gConsole = nullptr;
std::thread::id gMainThread;
// The frame function the platform ran before BlockExecution took over.
luxCallback gSavedFrame = nullptr;

constexpr int kVkTab = 9, kVkUp = 38, kVkDown = 40, kVkV = 86, kVkGrave = 192;
constexpr int kCharBackspace = 8, kCharEnter = 13;
constexpr uint32_t kOutputColour = 0xFF00CC00u;
constexpr uint32_t kInputColour = 0xFFFFFFFFu;
constexpr float kOutputScale = 0.7f, kInputScale = 0.9f;

LUX* Platform() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetLux() : nullptr;
}

std::string Trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// The frame function while a script waits in BlockExecution: only the console
// runs (the scene is still drawn) until "y" is entered or the program exits.
bool BlockedFrame() {
  CConsole* console = gConsole;
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  LUX* lux = Platform();
  if (console != nullptr && lux != nullptr) {
    if (engine != nullptr && engine->GetExitFlag()) console->Unblock();
    if (console->IsBlocked()) console->Update(lux->GetFrameDelta());
    if (console->IsBlocked()) return false;
  }
  if (lux != nullptr) lux->System_SetCallback(OnFrame, gSavedFrame);
  gSavedFrame = nullptr;
  return true;
}

}  // namespace

CConsole* CConsole::Instance() {
  if (gConsole != nullptr) return gConsole;
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  const std::string folder = engine ? engine->GetSaveFolder() : std::string();
  return Create(folder + "ConsoleHistory.txt");
}

CConsole* CConsole::Create(const std::string& historyPath) {
  CEntityManager* list = CEntityManager::Get();
  if (list == nullptr || gConsole != nullptr) return nullptr;  // nothing to show it in, or one exists
  gMainThread = std::this_thread::get_id();
  auto* console = new CConsole(historyPath);
  gConsole = console;
  list->AddEntity(console);
  console->SetZ(10000.0f);
  console->SetLayer(100.0f);
  console->Stop();
  console->SetVisible(false);
  CScriptHost& host = CScriptHost::Instance();
  host.SetConsoleOutput(console);  // lines reported before it existed come in
  console->TakePostedLines();
  PublishConsole(console);
  // A game without console commands defines no "RegisterConsoleCommands":
  // that is not an error.
  if (host.GlobalDefined("RegisterConsoleCommands", true)) host.CallFunction("RegisterConsoleCommands");
  return gConsole;
}

CConsole* CConsole::InstanceIfCreated() { return gConsole; }

CConsole::CConsole(const std::string& historyPath) : mHistoryPath(historyPath) {
  SetName("app_console");
  ReadHistory();
}

CConsole::~CConsole() {
  WriteHistory();
  if (gConsole == this) {
    gConsole = nullptr;
    CScriptHost** host = CScriptHost::InstanceSlot();
    if (*host != nullptr) (*host)->SetConsoleOutput(nullptr);
  }
}

void CConsole::ReadHistory() {
  std::ifstream in(lux::os::ResolvePath(mHistoryPath));
  if (!in) return;
  unsigned long cursor = 0;
  in >> cursor;
  if (!in) return;
  in.get();  // the line break after the cursor
  std::string line;
  while (std::getline(in, line)) mHistory.push_back(line);
  // A cursor past the entries (a damaged file) recalls nothing.
  mHistoryCursor = cursor > mHistory.size() ? static_cast<unsigned>(mHistory.size()) : static_cast<unsigned>(cursor);
}

void CConsole::WriteHistory() const {
  std::ofstream out(lux::os::ResolvePath(mHistoryPath), std::ios::trunc);
  if (!out) return;
  out << mHistoryCursor << '\n';
  for (const std::string& line : mHistory) out << line << '\n';
}

void CConsole::AddLine(const std::string& text) {
  if (std::this_thread::get_id() != gMainThread) {
    PostConsoleLine(text);
    return;
  }
  mOutput.push_front(text);
  if (mOutput.size() > kMaxOutputLines) mOutput.pop_back();
}

void CConsole::TakePostedLines() {
  for (const std::string& line : TakePostedConsoleLines()) AddLine(line);
}

std::string CConsole::FormatNumber(double number) {
  std::ostringstream s;
  s.precision(9);
  s << static_cast<float>(number);
  return s.str();
}

void CConsole::Log(double number) { AddLine(FormatNumber(number)); }

void CConsole::RegisterCommand(const std::string& name) {
  for (const std::string& c : mCommands)
    if (c == name) return;
  mCommands.push_back(name);
}

void CConsole::ClearHistory() {
  mHistory.clear();
  mHistoryCursor = 0;
}

bool CConsole::RunFile(const std::string& path) {
  errno = 0;
  std::ifstream in(lux::os::ResolvePath(path));
  if (!in) {
    AddLine(std::string("Error: ") + std::strerror(errno != 0 ? errno : ENOENT));
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // files written on Windows
    if (line.empty() || line[0] == ';') continue;
    ExecuteLine(line);
  }
  return true;
}

void CConsole::BlockExecution() {
  lua_State* L = CScriptHost::Instance().GetState();
  lua_Debug ar;
  std::string where = "?";
  int line = 0;
  if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar)) {
    where = ar.source ? ar.source : "?";
    line = ar.currentline;
  }
  AddLine("Script execution blocked at " + where + " line: " + std::to_string(line) + ". Continue?");
  LUX* lux = Platform();
  if (IsHidden() || lux == nullptr || gSavedFrame != nullptr) {
    // Nothing can be typed into a hidden console (and one wait at a time):
    // the script goes on at once.
    CGameLog::Instance().Warning("Script execution not blocked: the console is hidden.");
    return;
  }
  mBlocked = true;
  SetVisible(true);
  Go();
  gSavedFrame = lux->System_GetCallback(OnFrame);
  lux->System_SetCallback(OnFrame, &BlockedFrame);
  lux->System_Start();
  // The loop may also have ended by itself (the platform stopped).
  if (gSavedFrame != nullptr) {
    lux->System_SetCallback(OnFrame, gSavedFrame);
    gSavedFrame = nullptr;
  }
  mBlocked = false;
}

bool CConsole::ExecuteLine(const std::string& line) {
  if (mBlocked) {
    if (line != "y") return false;
    mBlocked = false;
    return true;
  }
  if (line.empty()) return false;
  if (mHistory.empty() || mHistory.back() != line) mHistory.push_back(line);
  mHistoryCursor = static_cast<unsigned>(mHistory.size());
  const std::string result = CScriptHost::Instance().CallFunction<std::string>("ProcessConsoleCommand", this, line);
  if (!result.empty()) AddLine(result);
  return true;
}

void CConsole::ShowConsole() {
  SetVisible(true);
  Go();
}

void CConsole::Update(float) {
  TakePostedLines();
  // The application takes the frame's input for a shown console before the
  // entity list runs (CApplication::TakeFrameInput); here only what came in
  // since (nothing, but in a wait of BlockExecution, whose frames run the
  // console alone).
  if (!IsVisible()) return;
  TakeFrameInput();
}

bool CConsole::TakesInput() const { return IsVisible() && !IsPaused(); }

bool CConsole::TakeFrameInput() {
  LUX* lux = Platform();
  if (lux == nullptr) return false;
  bool consoleKey = false;
  InputEvent event;
  while (lux->Input_PopEvent(&event)) {
    if (event.type != INPUT_KEYDOWN) continue;
    if (event.key == kVkGrave && !(event.flags & INPUT_REPEAT)) consoleKey = true;
    HandleKeyDown(event);
  }
  // The key flags, the character and the text input of the frame are the
  // console's too: a text field would take the text typed into it, a key
  // equivalent or a script its keys.
  lux->Input_TakeKeyboard();
  return consoleKey;
}

void CConsole::HandleKeyDown(const InputEvent& event) {
  if (!HandleKey(event.key, (event.flags & INPUT_CTRL) != 0)) HandleCharacter(event.character);
}

float CConsole::LineHeight() const {
  CResourceManager* manager = CResourceManager::Instance();
  luxFont* font = manager ? manager->GetFont("SystemFont").Get() : nullptr;
  return font ? font->GetHeight() : 0.0f;
}

bool CConsole::HandleKey(int key, bool ctrl) {
  switch (key) {
    case kVkTab: Complete(); return true;
    case kVkUp:
      if (ctrl) {
        const unsigned step = static_cast<unsigned>(LineHeight());
        mHeight = mHeight > step ? mHeight - step : 0;  // never below the top
      } else if (mHistoryCursor > 0) {
        --mHistoryCursor;
        if (mHistoryCursor < mHistory.size()) mInput = mHistory[mHistoryCursor];
      }
      return true;
    case kVkDown:
      if (ctrl) {
        mHeight += static_cast<unsigned>(LineHeight());
      } else {
        ++mHistoryCursor;
        if (mHistoryCursor < mHistory.size()) {
          mInput = mHistory[mHistoryCursor];
        } else {
          mHistoryCursor = static_cast<unsigned>(mHistory.size());
          mInput.clear();
        }
      }
      return true;
    case kVkV:
      if (!ctrl) return false;
      {
        std::string text;
        if (lux::os::GetClipboardText(text)) mInput += text;
      }
      return true;
    case kVkGrave: return true;
    default: return false;
  }
}

void CConsole::HandleCharacter(int character) {
  if (character == kCharBackspace) {
    if (!mInput.empty()) mInput.pop_back();
    mTyped = mInput;
  } else if (character == kCharEnter) {
    const std::string line = Trim(mInput);
    mInput.clear();
    mTyped.clear();
    ExecuteLine(line);
  } else if (character >= 32 && character <= 125) {
    mInput += static_cast<char>(character);
    mTyped = mInput;
  }
}

void CConsole::Complete() {
  if (mInput.empty()) return;
  std::vector<const std::string*> matches;
  for (const std::string& c : mCommands)
    if (c.compare(0, mTyped.size(), mTyped) == 0) matches.push_back(&c);
  if (!matches.empty()) {
    const std::string first = ExplodeString(" ", mInput).front();
    std::size_t next = 0;
    for (std::size_t i = 0; i + 1 < matches.size(); ++i)
      if (*matches[i] == first) next = i + 1;
    mInput = *matches[next] + " ";
    return;
  }
  if (CScriptHost::Instance().GlobalDefined("GetAutocompletion", true))
    mInput = CScriptHost::Instance().CallFunction<std::string>("GetAutocompletion", this, mTyped, mInput);
}

void CConsole::Render() {
  TakePostedLines();
  CResourceManager* manager = CResourceManager::Instance();
  CResourceManager::FontHandle handle = manager ? manager->GetFont("SystemFont") : CResourceManager::FontHandle();
  luxFont* font = handle.Get();
  const float lineHeight = font ? font->GetHeight() : 0.0f;
  DrawDebugRect(0.0f, 0.0f, 1024.0f, static_cast<float>(mHeight) + lineHeight);
  if (font == nullptr) return;
  const uint32_t colour = font->GetColor();
  const float scale = font->scale;
  const float x = GetScrX() + 10.0f, y = GetScrY() + static_cast<float>(mHeight);
  font->SetColor(kOutputColour);
  font->scale = kOutputScale;
  int i = 1;
  for (const std::string& line : mOutput) {
    // Lines come from scripts and error messages, the input from the keyboard:
    // shown as they are, never read as colour markup.
    font->RenderLiteral(x, y - kOutputScale * lineHeight * static_cast<float>(i), luxFont::AlignLeft, line);
    ++i;
  }
  font->SetColor(kInputColour);
  font->scale = kInputScale;
  font->RenderLiteral(x, y, luxFont::AlignLeft, "> " + mInput + "_");
  font->SetColor(colour);
  font->scale = scale;
}

void ConsolePrint(const std::string& text) {
  if (CConsole* console = CConsole::Instance()) console->AddLine(text);
}

void ShowConsole() {
  if (CConsole* console = CConsole::Instance()) console->ShowConsole();
}

}  // namespace Orrery
