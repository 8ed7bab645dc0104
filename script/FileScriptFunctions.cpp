// The scripts' global functions for files, paths and strings, and the string
// list class "vector_string" that they return.
#include <stdexcept>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "platform/files/FilePath.h"
#include "script/ScriptBindings.h"

namespace {

using StringList = std::vector<std::string>;

void ListPushBack(StringList& list, const std::string& s) { list.push_back(s); }

std::string ListGet(const StringList& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range("vector_string:get index " + std::to_string(index) + " outside 0.." +
                            std::to_string(static_cast<long long>(list.size()) - 1));
  return list[static_cast<size_t>(index)];
}

int ListSize(const StringList& list) { return static_cast<int>(list.size()); }

void ListErase(StringList& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range("vector_string:erase index " + std::to_string(index) + " outside 0.." +
                            std::to_string(static_cast<long long>(list.size()) - 1));
  list.erase(list.begin() + index);
}

}  // namespace

void RegisterFileFunctions(lua_State* L) {
  using namespace luabind;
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
}
