/*
 * Wraps a string of XML in a complete property list, so a test writes only the top dictionary's
 * children.
 */
#pragma once
#include <string>

#include "library/data/plist.h"

namespace logic_test {

/// A property-list document around a top dictionary's children.
inline std::string PListDoc(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           dictBody + "</dict></plist>";
}

// The body goes in unescaped, so malformed markup reaches the parser as written.
inline Velmora::Library::Data::PList ParseDict(const std::string& dictBody) {
    return Velmora::Library::Data::PList::Parse(PListDoc(dictBody));
}

}  // namespace logic_test
