#pragma once
#include <string>
#include <string_view>

namespace Velmora::Library::Data {
class PList;
}

namespace Velmora {

/// A table storage that loads itself from a resource path.
class ILogicDataStorage {
public:
    virtual ~ILogicDataStorage() = default;
    /// Loads the table at the resource path (no extension), synchronously.
    virtual void Load(const std::string& path) = 0;
};

/// Base of every table storage. A storage turns one parsed property list into its records
/// and then sets IsLoad; it never resets it. Loading is synchronous: when Load returns,
/// the records are in memory. Errors are engine::Error naming the table, the record or
/// key, and what was expected.
class LogicDataStorageBase : public ILogicDataStorage {
public:
    /// True once the table is in memory.
    bool IsLoad = false;

    /// Reads the text resource at `path` and hands it to LoadText. Errors are prefixed
    /// with `path`.
    void Load(const std::string& path) override;
    /// Parses XML text (the document type is skipped, never fetched) and hands it to
    /// Load(PList). Errors are prefixed with `source`. A storage with a large table may
    /// read the document directly, as long as records and errors come out the same.
    virtual void LoadText(std::string_view xml, const std::string& source);
    /// Turns the parsed table into the storage's records, then sets IsLoad.
    virtual void Load(const Library::Data::PList& plist) = 0;
};

}  // namespace Velmora
