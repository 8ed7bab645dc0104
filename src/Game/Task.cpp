/*
 * Builds tasks, reporting a text key without text or with an empty one on the console, and moves
 * found names from the objects to find to the flying ones.
 */
#include "src/Game/Task.h"

#include "platform/text/TextTable.h"
#include "script/ScriptHost.h"

CTask::CTask(const std::string& textId) : mTextId(textId) {
  if (textId.empty()) return;
  const TextTable& texts = TextTable::Instance();
  std::string line;
  // No text is an error line and an empty text is a warning; a key with a text prints nothing.
  if (!texts.HasString(textId))
    line = "ERROR: String \"" + textId + "\" was not found in localization";
  else if (texts.GetString(textId).empty())
    line = "WARNING: String \"" + textId + "\" has empty localization";
  if (line.empty()) return;
  CScriptHost& host = CScriptHost::Instance();
  host.ConsolePrint(line);
  host.ShowConsole();
}

void CTask::SetActionObject(const std::string& name, bool on) {
  if (on)
    mActionObjects.insert(name);
  else
    mActionObjects.erase(name);
}

void CTask::OnObjectFound(const std::string& name) {
  mObjectsToFind.erase(name);
  mFlyingObjects.insert(name);
}
