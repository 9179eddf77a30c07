/*
 * Looks up interface texts in the DataManager's string bag; with no manager or no bag, callers get
 * the kKeyNotFound marker instead of an error.
 */
#include "ui/ui_text.h"

#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"

namespace Velmora {

std::string UIText(const std::string& key) {
    if (DataManager* data = DataManager::Instance())
        if (StringBagStorage* bag = data->StringBagStorage()) return bag->GetString(key);
    return StringBagStorage::kKeyNotFound;
}

std::string UITextFormat(const std::string& key, const std::string& arg) {
    return FormatComposite(UIText(key), {arg});
}

}  // namespace Velmora
