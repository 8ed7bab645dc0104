// The scripts' global functions for files, paths and strings, and the string
// list class "vector_string" that they return.
#include <stdexcept>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "platform/files/FilePath.h"
#include "script/CheckedPointer.h"
#include "script/ScriptBindings.h"
#include "script/ScriptDocs.h"

namespace {

using StringList = std::vector<std::string>;

void ListPushBack(StringList& list, const std::string& s) { list.push_back(s); }

// Free functions whose first parameter is the list are bound below as methods, so a script calls
// list:get(i) with the list passed as `list`. An index outside 0..size()-1 raises
// std::out_of_range. The size is widened to long long before subtracting 1, so an empty list
// reports "outside 0..-1" instead of a wrapped unsigned bound.
std::string ListGet(const StringList& list, int index) {
  // The negative test comes first, so the cast to size_t only ever sees a non-negative index and
  // cannot wrap.
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range("vector_string:get index " + std::to_string(index) + " outside 0.." +
                            std::to_string(static_cast<long long>(list.size()) - 1));
  return list[static_cast<size_t>(index)];
}

// Narrowed to int to match the int indices that get and erase take.
int ListSize(const StringList& list) { return static_cast<int>(list.size()); }

// Uses the same bounds rule and message form as ListGet. The elements after `index` move down by
// one. For example, erasing 1 from {"a","b","c"} leaves {"a","c"}, and get(1) then gives "c".
void ListErase(StringList& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range("vector_string:erase index " + std::to_string(index) + " outside 0.." +
                            std::to_string(static_cast<long long>(list.size()) - 1));
  // It is safe to add `index` to begin() here because the check above proved 0 <= index < size().
  list.erase(list.begin() + index);
}

// File names may use backslashes or slashes and any letter case (the game
// folder's names are found however they are written).
const script::SDoc kFileDocs[] = {
    {"vector_string",
     "A list of strings (from `ParseDirectory`, `ExplodeString`, the preloader's `ParseFolder`), "
     "numbered from 0."},
    {"vector_string()", "An empty list."},
    {"vector_string:push_back(text)", "Adds a string at the end."},
    {"vector_string:get(index)", "The string at the index, from 0 to size() - 1; another index is an error."},
    {"vector_string:size()", "The number of strings."},
    {"vector_string:erase(index)", "Removes the string at the index; another index is an error."},
    {"ExtractFileExtention(path)", "The extension of the last name in the path, without its dot; \"\" for none."},
    {"ExtractFileName(path)", "The last name in the path without its extension."},
    {"ExtractFilePath(path)", "The folder part of the path, with '/' and no '/' at the end."},
    {"IsFileExists(path)",
     "True when a file or folder of that name exists; false when none does; a name the system cannot look at "
     "(too long, no permission) is an error (see \"Files and folders\")."},
    {"IsDirectory(path)", "True when a folder of that name exists; errors as `IsFileExists`."},
    {"ParseDirectory(folder)",
     "The files directly in the folder, each as the folder, a backslash and the file's name; "
     "empty for a missing folder; a file, or a folder that cannot be read, is an error (see \"Files and folders\")."},
    {"ExplodeString(separators, text)",
     "The text cut at any of the separator characters; empty pieces are dropped "
     "but the last piece is always there."},
};

}  // namespace

void RegisterFileFunctions(lua_State* L) {
  using namespace luabind;
  // Everything in this block goes into the global namespace. The list class and the path and file
  // functions become script globals under the names given.
  module(L)[
      class_<StringList>("vector_string")
          .def(constructor<>())
          .def("push_back", &ListPushBack)
          .def("get", &ListGet)
          .def("size", &ListSize)
          .def("erase", &ListErase),
      def("ExtractFileExtention", &ExtractFileExtention),
      def("ExtractFileName", &ExtractFileName),
      def("ExtractFilePath", &ExtractFilePath),
      def("IsFileExists", &IsFileExists),
      def("IsDirectory", &IsDirectory),
      def("ParseDirectory", &ParseDirectory),
      def("ExplodeString", &ExplodeString)];
  // Attaches the script-facing descriptions in kFileDocs once the bindings exist.
  script::Describe(kFileDocs);
}
