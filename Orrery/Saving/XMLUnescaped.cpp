// The reader of the plain form: documents written with nothing escaped
// (XMLDocument::Escaping::None). Such a file is not XML when a value holds
// & < or ", so it is read by the layout of the writer that made it: every
// element starts on its own line at four blanks per level, a childless element
// without text closes its tag with "/>", an element with children closes on a
// line of its own at its own indent. Every decision looks ahead a bounded,
// non-overlapping stretch of bytes and is never taken back, so the time is
// linear in the size; the nesting, node and attribute bounds of the XML reader
// apply. The tree built must serialise back to exactly the bytes read, or the
// read fails.
#include "Orrery/Saving/XMLDocument.h"

#include <cstring>
#include <string>

#include <tinyxml.h>

namespace Orrery {

namespace {

using Element = XMLDocument::XMLElement;

// TinyXML's reading of a name: a letter (every byte from 127 up counts as one)
// or '_', then letters, digits, '_', '-', '.', ':'.
bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 127 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return IsNameStart(c) || (u >= '0' && u <= '9') || c == '-' || c == '.' || c == ':';
}

class CPlainReader {
 public:
  CPlainReader(const std::string& text, const XMLDocument::AttributeOrder* order) : s(text), order(order) {}

  // The root element, or null with `why` set.
  std::shared_ptr<Element> Read() {
    // After the root only blanks and line ends may stand.
    end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\n' || s[end - 1] == '\r')) --end;
    if (end == 0 || s[0] != '<') return Fail(0, "does not begin with an element"), nullptr;
    auto root = std::make_shared<Element>("");
    size_t p = 0;
    if (!ReadElement(p, 0, 1, *root)) return nullptr;
    if (p != end) return Fail(p, "more after the root element"), nullptr;
    return root;
  }

  const std::string& Why() const { return why; }
  int Error() const { return error; }

 private:
  bool Fail(size_t at, const std::string& what, int id = XMLDocument::kErrorNotPlainForm) {
    if (why.empty()) {
      why = what + " (byte " + std::to_string(at) + ")";
      error = id;
    }
    return false;
  }

  bool At(size_t p, const char* literal) const {
    const size_t n = std::strlen(literal);
    return p <= end && end - p >= n && s.compare(p, n, literal) == 0;
  }

  size_t NameEnd(size_t p) const {
    if (p >= end || !IsNameStart(s[p])) return p;
    while (p < end && IsNameChar(s[p])) ++p;
    return p;
  }

  // `indent` blanks, '<' and a name's first letter: an element's line.
  bool ElementAt(size_t p, size_t indent) const {
    if (p > end || end - p < indent + 2) return false;
    for (size_t i = 0; i < indent; ++i)
      if (s[p + i] != ' ') return false;
    return s[p + indent] == '<' && IsNameStart(s[p + indent + 1]);
  }

  // A line feed, blanks and a tag: where a tag that ends a line is followed.
  bool LineOfATagAt(size_t p) const {
    if (p >= end || s[p] != '\n') return false;
    ++p;
    while (p < end && s[p] == ' ') ++p;
    return p < end && s[p] == '<';
  }

  // Does the closing quote of a value stand at q? Followed by the next
  // attribute (the one `next` names, or any when `next` is null and
  // `anyNext`), or by the tag's end at a line's end or at the file's end.
  bool ValueEndsAt(size_t q, const std::string* next, bool anyNext) const {
    const size_t after = q + 1;
    if (At(after, "/>") && (after + 2 == end || LineOfATagAt(after + 2))) return true;
    if (At(after, ">") && LineOfATagAt(after + 1)) return true;
    if (after >= end || s[after] != ' ') return false;
    if (next) return s.compare(after + 1, next->size(), *next) == 0 && At(after + 1 + next->size(), "=\"");
    if (!anyNext) return false;
    const size_t nameEnd = NameEnd(after + 1);
    return nameEnd > after + 1 && At(nameEnd, "=\"");
  }

  bool Count(size_t p, size_t& counter, size_t limit, const char* what) {
    if (++counter <= limit) return true;
    return Fail(p, std::string("more than ") + std::to_string(limit) + " " + what, XMLDocument::kErrorTooLarge);
  }

  // Reads the element whose line starts at p (after its indent); p ends past
  // its closing tag.
  bool ReadElement(size_t& p, size_t indent, size_t depth, Element& element) {
    if (depth > XMLDocument::kMaxDepth)
      return Fail(p, "elements nested more than " + std::to_string(XMLDocument::kMaxDepth) + " levels deep",
                  XMLDocument::kErrorTooDeep);
    if (!Count(p, nodes, XMLDocument::kMaxNodes, "nodes")) return false;
    ++p;  // '<'
    const size_t nameEnd = NameEnd(p);
    if (nameEnd == p) return Fail(p, "no element name");
    element.name = s.substr(p, nameEnd - p);
    p = nameEnd;
    const std::vector<std::string>* expected = nullptr;
    if (order) {
      auto it = order->find(element.name);
      if (it != order->end()) expected = &it->second;
    }
    size_t perElement = 0;
    while (At(p, " ")) {
      const size_t attrName = p + 1;
      const size_t attrEnd = NameEnd(attrName);
      if (attrEnd == attrName || !At(attrEnd, "=\"")) return Fail(p, "an attribute without a quoted value");
      if (!Count(p, attributes, XMLDocument::kMaxAttributes, "attributes") ||
          !Count(p, perElement, XMLDocument::kMaxAttributesPerElement, "attributes on one element"))
        return false;
      std::string name = s.substr(attrName, attrEnd - attrName);
      // An element whose attributes are known: this value ends before the
      // next known one (or the tag's end); otherwise before any attribute.
      const std::string* next = nullptr;
      bool anyNext = true;
      if (expected) {
        const size_t k = perElement - 1;
        if (k < expected->size() && (*expected)[k] == name) {
          anyNext = false;
          if (k + 1 < expected->size()) next = &(*expected)[k + 1];
        }
      }
      const size_t valueStart = attrEnd + 2;
      size_t q = valueStart;
      for (;; ++q) {
        q = s.find('"', q);
        if (q == std::string::npos || q >= end) return Fail(valueStart, "a value without its end");
        if (ValueEndsAt(q, next, anyNext)) break;
      }
      element.attributes.push_back(
          std::make_shared<XMLDocument::XMLAttribute>(std::move(name), s.substr(valueStart, q - valueStart)));
      p = q + 1;
    }
    if (At(p, "/>")) {
      p += 2;
      return true;
    }
    if (!At(p, ">")) return Fail(p, "a tag without its end");
    ++p;
    const size_t childIndent = indent + 4;
    const std::string closing = "</" + element.name + ">";
    if (At(p, "\n") && ElementAt(p + 1, childIndent)) {
      // Children without text: they end where the closing tag stands at this
      // element's own indent.
      ++p;
      if (!ReadChildren(p, childIndent, depth, element)) return false;
      if (!ElementAtIndent(p, indent, closing)) return Fail(p, "no " + closing + " after the children");
      p += indent + closing.size();
      return true;
    }
    // Text: up to this element's closing tag or the first child's line.
    size_t t = p;
    for (;;) {
      t = s.find('<', t + 1);
      if (t == std::string::npos || t >= end) return Fail(p, "no " + closing);
      if (s.compare(t, closing.size(), closing) == 0) break;
      if (t >= p + 1 + childIndent && ElementAt(t - childIndent, childIndent)) {
        t -= childIndent;
        break;
      }
    }
    if (!Count(p, nodes, XMLDocument::kMaxNodes, "nodes")) return false;
    element.text = s.substr(p, t - p);
    p = t;
    if (!ReadChildren(p, childIndent, depth, element)) return false;
    if (!At(p, closing.c_str())) return Fail(p, "no " + closing + " after the text");
    p += closing.size();
    return true;
  }

  bool ElementAtIndent(size_t p, size_t indent, const std::string& closing) const {
    if (p > end || end - p < indent + closing.size()) return false;
    for (size_t i = 0; i < indent; ++i)
      if (s[p + i] != ' ') return false;
    return s.compare(p + indent, closing.size(), closing) == 0;
  }

  // Child lines at `indent`, each ending with a line feed.
  bool ReadChildren(size_t& p, size_t indent, size_t depth, Element& parent) {
    while (ElementAt(p, indent)) {
      auto child = std::make_shared<Element>("");
      p += indent;
      if (!ReadElement(p, indent, depth + 1, *child)) return false;
      if (!At(p, "\n")) return Fail(p, "no line end after <" + child->name + ">");
      ++p;
      parent.children.push_back(std::move(child));
    }
    return true;
  }

  const std::string& s;
  const XMLDocument::AttributeOrder* order;
  size_t end = 0;
  size_t nodes = 0, attributes = 0;
  std::string why;
  int error = 0;
};

}  // namespace

bool XMLDocument::LoadUnescaped(const char* data, size_t size, const AttributeOrder* order) {
  errorText.clear();
  if (size > kMaxFileBytes) return Fail(kErrorTooLarge, "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
  // CR LF is a line end; a carriage return alone is a byte of a value.
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    text += data[i];
  }
  if (text.empty()) return Fail(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, "empty");
  CPlainReader reader(text, order);
  std::shared_ptr<XMLElement> fresh = reader.Read();
  if (!fresh) return Fail(reader.Error(), "not in the plain form: " + reader.Why());
  // Only a reading that gives back every byte is taken.
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' || text[end - 1] == '\r'))
    --end;
  if (fresh->GetString("", Escaping::None).compare(0, std::string::npos, text, 0, end) != 0)
    return Fail(kErrorNotPlainForm, "not in the plain form: it does not read back the same");
  root = fresh;
  errorId = 0;
  return true;
}

}  // namespace Orrery
