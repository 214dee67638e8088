/*
 * Loads and saves the settings named in a list of text lines, at events of the form or data module
 * the saver belongs to. hook puts the saver's handlers in place of the owner's and keeps those to
 * be called along. The handlers run LoadValues or SaveValues, which parse one line at a time into
 * property_, find its object with FindInstance and carry the value through keyWrapper_ between
 * storage and property. The parsed line and the value are shared by these steps, so one line must
 * be done before the next is parsed. Window placement travels beside the lines as one text key.
 */
#include "kits/property_saver.h"

#include <algorithm>
#include <exception>

#include "kits/form_placement.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/log.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"

namespace kits {

using vcl::TComponent;
using vcl::TObject;
using vcl::TTypeKind;

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return std::string(text);
}

constexpr const char* kFormPlacement = "FormPlacement";

}  // namespace

// ---- class information ----------------------------------------------------

const vcl::TClassInfo& TpsAddInProperties::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TpsAddInProperties>("TpsAddInProperties", &TComponent::StaticClass())
          .Build();
  return info;
}

const vcl::TClassInfo& TpsPropSaver::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TpsPropSaver>("TpsPropSaver", &TpsStorageClient::StaticClass())
          .Property("Active", &TpsPropSaver::Active, &TpsPropSaver::SetActive)
          .Property("CustomProperties", &TpsPropSaver::CustomProperties,
                    &TpsPropSaver::SetCustomProperties)
          .Property("Options", &TpsPropSaver::Options, &TpsPropSaver::SetOptions)
          .Property("RootSection", &TpsPropSaver::RootSection, &TpsPropSaver::SetRootSection)
          .Property("Properties", &TpsPropSaver::Properties, &TpsPropSaver::SetProperties)
          .Property("WhenLoad", &TpsPropSaver::WhenLoad, &TpsPropSaver::SetWhenLoad)
          .Property("WhenSave", &TpsPropSaver::WhenSave, &TpsPropSaver::SetWhenSave)
          .Build();
  return info;
}

// ---- helpers ----------------------------------------------------------------

int psStringParamsCount(std::string_view text) {
  // An empty text has no fields; otherwise there is one more than there are commas, so "a,b,"
  // counts as 3, the last one empty. Quotes are not looked at.
  if (text.empty()) return 0;
  return static_cast<int>(std::count(text.begin(), text.end(), ',')) + 1;
}

std::string psStringParams(std::string_view text, int index) {
  if (index < 0) return {};
  for (int i = 0;; ++i) {
    size_t comma = text.find(',');
    // Tested before the end of the text, so the last field is found too: there comma is npos and
    // substr takes the rest. In "a,b" index 1 gives "b" and index 2 an empty string.
    if (i == index) return std::string(text.substr(0, comma));
    if (comma == std::string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
}

vcl::TComponent* psFindGlobalComponent(std::string_view name, const vcl::TComponent* owner) {
  size_t dot = name.find('.');
  // A plain name is looked up in the owner alone. "Form2.Table1" goes to the first form of that
  // name or, failing that, to a data module; once the root matches, the search ends there, found
  // or not.
  if (dot == std::string_view::npos) return owner ? owner->FindComponent(name) : nullptr;
  std::string_view rootName = name.substr(0, dot);
  std::string_view component = name.substr(dot + 1);
  for (int i = 0; i < vcl::Screen->FormCount(); ++i)
    if (vcl::TCustomForm* form = vcl::Screen->Forms(i); form->Name() == rootName)
      return form->FindComponent(component);
  for (int i = 0; i < vcl::Screen->DataModuleCount(); ++i)
    if (vcl::TDataModule* module = vcl::Screen->DataModules(i); module->Name() == rootName)
      return module->FindComponent(component);
  return nullptr;
}

// ---- the line ------------------------------------------------------------------

void TpsProperty::SetAsString(std::string_view line) {
  // The flags are found by position only, so a line whose 4th or 5th
  // character from the end is a comma always ends in flags. The text keeps
  // the comma before them: that final comma is what says that Default and
  // Name fields are there.
  std::string_view text = line;
  std::string_view flags;
  size_t n = text.size();
  // In "Left,EPD" the 4th character from the end is the comma, so the flags are "EPD" and the text
  // left is "Left,", which has a name but no Default field.
  if (n >= 4 && text[n - 4] == ',') {
    flags = text.substr(n - 3);
    text = text.substr(0, n - 3);
  } else if (n >= 5 && text[n - 5] == ',') {
    flags = text.substr(n - 4);
    text = text.substr(0, n - 4);
  }
  SetParams(flags);

  DefValue.clear();
  SubstName.clear();
  size_t first = text.find(',');
  Name = std::string(text.substr(0, first));
  if (first != std::string_view::npos && first + 1 < text.size() && text.back() == ',') {
    std::string_view fields = text.substr(first + 1, text.size() - first - 2);
    // For Edit1.Text,"a,b","Caption",EPDC the fields are "a,b","Caption". They are split at quote,
    // comma, quote, so the comma inside the default does not count: DefValue becomes a,b and
    // SubstName becomes Caption.
    size_t quoteCommaQuote = fields.find("\",\"");
    if (quoteCommaQuote != std::string_view::npos) {
      DefValue = unquote(fields.substr(0, quoteCommaQuote + 1));
      std::string_view name = fields.substr(quoteCommaQuote + 3);
      if (!name.empty() && name.back() == '"') name.remove_suffix(1);
      SubstName = std::string(name);
    } else {
      DefValue = unquote(fields);
    }
  }
  ExtFlags = 0;
}

// Reads the flags by position: E for enabled, then the kind, the direction, and C for a scrambled
// value. "EPRC" is an enabled published line that is loaded but not saved, with its value
// scrambled. Missing later positions mean published, both directions and not scrambled; no flags
// at all also means enabled.
void TpsProperty::SetParams(std::string_view flags) {
  if (flags.empty()) {
    Enabled = true;
    PropType = TpsPropertyType::ptPublished;
    State = TpsPropertyState::psNormal;
    StoreEncrypted = false;
    return;
  }
  Enabled = flags[0] == 'E';
  if (flags.size() < 2) {
    PropType = TpsPropertyType::ptPublished;
  } else {
    switch (flags[1]) {
      case 'P':
        PropType = TpsPropertyType::ptPublished;
        break;
      case 'C':
        PropType = TpsPropertyType::ptCustom;
        break;
      case 'U':
        PropType = TpsPropertyType::ptUser;
        break;
      case 'V':
        PropType = TpsPropertyType::ptVariable;
        break;
      default:
        break;
    }
  }
  if (flags.size() < 3) {
    State = TpsPropertyState::psNormal;
  } else {
    switch (flags[2]) {
      case 'D':
        State = TpsPropertyState::psNormal;
        break;
      case 'R':
        State = TpsPropertyState::psRead;
        break;
      case 'W':
        State = TpsPropertyState::psWrite;
        break;
      default:
        break;
    }
  }
  StoreEncrypted = flags.size() >= 4 && flags[3] == 'C';
}

// ---- custom-property providers -------------------------------------------------

void TpsAddInProperties::GetPropertyValue(TpsPropSaver*, vcl::TObject*, Variant& value,
                                          const std::string&) {
  // saveLine takes an empty value as none and deletes the key, so a provider that does not
  // override this stores nothing.
  value = Variant{};
}

void TpsAddInProperties::SetPropertyValue(TpsPropSaver*, vcl::TObject*, const Variant&,
                                          const std::string&) {}

// ---- life ------------------------------------------------------------------------

TpsPropSaver::TpsPropSaver(vcl::TComponent* owner)
    : TpsStorageClient(owner),
      property_(std::make_unique<TpsProperty>()),
      props_(std::make_unique<vcl::TStringList>()) {
  // The nearest form or data module up the owner chain wins, so a saver owned by some component of
  // a form still works with that form. Without one, ownerForm_ stays null and there are no events
  // to hook.
  for (TComponent* c = owner; c; c = c->Owner()) {
    if (dynamic_cast<vcl::TCustomForm*>(c)) {
      ownerForm_ = c;
      ownerIsForm_ = true;
      break;
    }
    if (dynamic_cast<vcl::TDataModule*>(c)) {
      ownerForm_ = c;
      break;
    }
  }
  // From here on a value set through the wrapper lands in keyValue_, whose type setPublished reads
  // directly.
  keyWrapper_.PKeyValue = &keyValue_;
}

TpsPropSaver::~TpsPropSaver() {
  // A form being destroyed has lost its event members by the time the
  // components it owns go: only a saver freed on its own gives the form its
  // handlers back.
  if (!IsDesigning() && ownerForm_ && !ownerForm_->IsDestroying()) {
    SetWhenLoad(TpsPropSaverLoad::wlManual);
    SetWhenSave(TpsPropSaverSave::wsManual);
  }
}

void TpsPropSaver::SetName(const std::string& name) {
  std::string old = Name();
  TComponent* owner = Owner();
  // Worked out before the rename, while the old name can still be compared. Only a section that
  // matches the saver's name follows: Form1.Saver1 becomes Form1.Saver2, while any other section
  // stays.
  bool follows =
      IsDesigning() && (section_ == old || (owner && section_ == owner->Name() + "." + old));
  TpsStorageClient::SetName(name);
  if (follows) SetRootSection(owner && !owner->Name().empty() ? owner->Name() + "." + name : name);
}

void TpsPropSaver::SetCustomProperties(TpsAddInProperties* provider) {
  if (provider == customProperties_) return;
  // The provider is not owned: the free notification lets Notification clear the pointer when the
  // provider is destroyed first.
  if (customProperties_) RemoveFreeNotification(customProperties_);
  customProperties_ = provider;
  if (customProperties_) FreeNotification(customProperties_);
}

void TpsPropSaver::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TpsStorageClient::Notification(component, operation);
  if (operation == vcl::TOperation::opRemove && component && component == customProperties_)
    customProperties_ = nullptr;
}

void TpsPropSaver::SetRootSection(const std::string& section) {
  section_ = section;
  preparedSection_ = section;
  if (preparedSection_.empty() || !isSeparator(preparedSection_.front()))
    preparedSection_.insert(0, "\\");
  if (!isSeparator(preparedSection_.back())) preparedSection_ += '\\';
}

void TpsPropSaver::SetProperties(vcl::TStringList* lines) {
  if (lines == props_.get()) return;
  if (lines)
    props_->Assign(*lines);
  else
    props_->Clear();
}

std::string TpsPropSaver::label() const {
  TComponent* owner = Owner();
  return owner && !owner->Name().empty() ? owner->Name() + "." + Name() : Name();
}

// ---- hooking the owner's events ---------------------------------------------------

vcl::TNotifyEvent* TpsPropSaver::loadEvent(TpsPropSaverLoad when) const {
  using enum TpsPropSaverLoad;
  // Gives the address of the owner's event member, so hook and unhook work on the same slot. Null
  // means there is nothing to hook: manual loading, no owner, or an event a data module lacks.
  if (auto* form = dynamic_cast<vcl::TCustomForm*>(ownerForm_)) {
    switch (when) {
      case wlOnActivate:
        return &form->OnActivate;
      case wlOnCreate:
        return &form->OnCreate;
      case wlOnShow:
        return &form->OnShow;
      default:
        return nullptr;
    }
  }
  if (auto* module = dynamic_cast<vcl::TDataModule*>(ownerForm_))
    if (when == wlOnCreate) return &module->OnCreate;
  return nullptr;
}

vcl::TNotifyEvent* TpsPropSaver::saveEvent(TpsPropSaverSave when) const {
  using enum TpsPropSaverSave;
  if (auto* form = dynamic_cast<vcl::TCustomForm*>(ownerForm_)) {
    switch (when) {
      case wsOnDeactivate:
        return &form->OnDeactivate;
      case wsOnDestroy:
        return &form->OnDestroy;
      case wsOnHide:
        return &form->OnHide;
      default:
        return nullptr;
    }
  }
  if (auto* module = dynamic_cast<vcl::TDataModule*>(ownerForm_))
    if (when == wsOnDestroy) return &module->OnDestroy;
  return nullptr;
}

// Keeps the handler found in the event and puts the saver's in its place; NewFormLoad calls the
// kept one. A handler assigned to the event afterwards replaces the saver's, and unhook overwrites
// it again.
void TpsPropSaver::hook(TpsPropSaverLoad when) {
  if (vcl::TNotifyEvent* event = loadEvent(when)) {
    safeFormLoad_ = *event;
    *event = [this](TObject* sender) { NewFormLoad(sender); };
  }
}

void TpsPropSaver::unhook(TpsPropSaverLoad when) {
  if (vcl::TNotifyEvent* event = loadEvent(when)) *event = std::move(safeFormLoad_);
  safeFormLoad_ = nullptr;
}

void TpsPropSaver::hook(TpsPropSaverSave when) {
  // Closing has an event type of its own with the canClose argument, so it does not go through
  // saveEvent and has its own kept handler.
  if (when == TpsPropSaverSave::wsOnClose) {
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(ownerForm_)) {
      safeFormCloseQuery_ = form->OnCloseQuery;
      form->OnCloseQuery = [this](TObject* sender, bool& canClose) {
        NewFormCloseQuery(sender, canClose);
      };
    }
  } else if (vcl::TNotifyEvent* event = saveEvent(when)) {
    safeFormSave_ = *event;
    *event = [this](TObject* sender) { NewFormSave(sender); };
  }
}

void TpsPropSaver::unhook(TpsPropSaverSave when) {
  if (when == TpsPropSaverSave::wsOnClose) {
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(ownerForm_))
      form->OnCloseQuery = std::move(safeFormCloseQuery_);
  } else if (vcl::TNotifyEvent* event = saveEvent(when)) {
    *event = std::move(safeFormSave_);
  }
  safeFormCloseQuery_ = nullptr;
  safeFormSave_ = nullptr;
}

void TpsPropSaver::SetWhenLoad(TpsPropSaverLoad when) {
  using enum TpsPropSaverLoad;
  if (when == whenLoad_) return;
  if (IsDesigning()) {
    whenLoad_ = when;
    return;
  }
  // On a data module loading can only be tied to its creation; another event is refused and the
  // earlier choice stays.
  if (ownerForm_ && !ownerIsForm_ && when != wlManual && when != wlOnCreate) return;
  // The order matters: unhook finds the event by the old whenLoad_, and it must put the owner's
  // handler back before hook reuses the one place where a handler is kept.
  unhook(whenLoad_);
  whenLoad_ = when;
  hook(whenLoad_);
}

void TpsPropSaver::SetWhenSave(TpsPropSaverSave when) {
  using enum TpsPropSaverSave;
  if (when == whenSave_) return;
  if (IsDesigning()) {
    whenSave_ = when;
    return;
  }
  if (ownerForm_ && !ownerIsForm_ && when != wsManual && when != wsOnDestroy) return;
  // As in SetWhenLoad, the old event gets its handler back before the new one is hooked.
  unhook(whenSave_);
  whenSave_ = when;
  hook(whenSave_);
}

bool TpsPropSaver::ownerWindowExists() const {
  if (!ownerForm_) return false;
  // A data module has no window, so it passes; a form passes only while its window handle exists,
  // and without one the event handlers save nothing.
  if (!ownerIsForm_) return true;
  return static_cast<vcl::TCustomForm*>(ownerForm_)->HandleAllocated();
}

void TpsPropSaver::NewFormLoad(TObject* sender) {
  if (active_) {
    try {
      LoadValues();
    } catch (...) {
      // The error goes to the application and stops here, so the form's own handler below still
      // runs.
      vcl::Application->HandleCurrentException(this, "property saver load");
    }
  }
  // The form's own handler runs once the values are there.
  if (vcl::TNotifyEvent handler = safeFormLoad_) handler(sender);
}

void TpsPropSaver::NewFormSave(TObject* sender) {
  // The form's own handler goes first, so what it still changes is saved. It is called through a
  // copy, which stays alive even if the handler changes WhenSave.
  if (vcl::TNotifyEvent handler = safeFormSave_) handler(sender);
  if (active_ && ownerWindowExists()) {
    try {
      SaveValues();
    } catch (...) {
      vcl::Application->HandleCurrentException(this, "property saver save");
    }
  }
}

void TpsPropSaver::NewFormCloseQuery(TObject* sender, bool& canClose) {
  if (vcl::TCloseQueryEvent handler = safeFormCloseQuery_) handler(sender, canClose);
  // The form's handler may have refused to close, and then nothing is saved. A failing save does
  // not change canClose.
  if (canClose && active_ && ownerIsForm_ && ownerWindowExists()) {
    try {
      SaveValues();
    } catch (...) {
      vcl::Application->HandleCurrentException(this, "property saver save");
    }
  }
}

// ---- paths ---------------------------------------------------------------------------

bool TpsPropSaver::FindInstance(vcl::TObject*& instance, std::string& path) const {
  // Walks the path from the instance and leaves both at the last step: from a form,
  // Panel1.Font.Size ends with the font object and Size. A step tries a class property first and
  // then an owned component. Both arguments may have changed even when the result is false, so
  // callers pass copies.
  if (!instance) return false;
  bool dotted = path.find('.') != std::string::npos;
  for (size_t dot; (dot = path.find('.')) != std::string::npos; path.erase(0, dot + 1)) {
    std::string element = path.substr(0, dot);
    TObject* next = nullptr;
    const vcl::TPropInfo* p = vcl::GetPropInfo(instance, element);
    if (p && p->Kind == TTypeKind::tkClass && p->GetObj)
      next = p->GetObj(instance);
    else if (auto* component = dynamic_cast<TComponent*>(instance))
      next = component->FindComponent(element);
    if (!next) return false;
    instance = next;
  }
  // An undotted name that is no property but an owned component means the whole component; the
  // empty path tells setPublished and getPublished so.
  if (!dotted && !vcl::GetPropInfo(instance, path))
    if (auto* component = dynamic_cast<TComponent*>(instance))
      if (TComponent* found = component->FindComponent(path)) {
        instance = found;
        path.clear();
      }
  return true;
}

// ---- scrambled keys ------------------------------------------------------------------

std::string TpsPropSaver::keyPath(std::string_view key) const {
  return preparedSection_ + std::string(key);
}

void TpsPropSaver::CheckInEncryptKeys(TpsStorage& storage, const std::string& key) {
  storage.AddEncryptKey(keyPath(key));
}

bool TpsPropSaver::plainScrambledKey(TpsStorage& storage, const std::string& key) {
  // The storage unscrambles the keys listed when it loads, and a listed key
  // holds its plain value in memory from then on. A key not listed yet
  // still holds what the back end stored: it is listed now and unscrambled
  // in place, so both ways end with a listed key in plain form.
  std::string path = keyPath(key);
  vcl::TStringList* listed = storage.EncryptKeys();
  // The list may hold the path with or without its leading separator, so \Main\Key and Main\Key
  // both count.
  if (listed->IndexOf(path) >= 0 || listed->IndexOf(path.substr(1)) >= 0) return true;
  storage.AddEncryptKey(path);
  if (storage.OnDecryptKey) {
    storage.OnDecryptKey(&storage, path);
    return true;
  }
  if (storage.DoDecryptKey(path)) return true;
  // Scrambled with a word that is lost, or written in plain: not to be trusted.
  storage.KeyDelete(path);
  return false;
}

// ---- loading ---------------------------------------------------------------------------

void TpsPropSaver::LoadValues() {
  states_.Include(TpsPropSaverState::psLoadValues);
  // Runs on either way out, so OnAfterLoad follows a failed load too, and the loading state ends
  // even if that handler throws.
  auto finish = [this] {
    try {
      if (OnAfterLoad) OnAfterLoad(this);
    } catch (...) {
      states_.Exclude(TpsPropSaverState::psLoadValues);
      throw;
    }
    states_.Exclude(TpsPropSaverState::psLoadValues);
  };
  try {
    if (OnBeforeLoad) OnBeforeLoad(this);
    if (TpsStorage* storage = Storage()) {
      storage->SetRootSection(section_);
      loadLines(*storage);
      if (options_.Contains(TpsPropSaverOption::poStoreFormPlacement)) loadPlacement(*storage);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TpsPropSaver::loadLines(TpsStorage& storage) {
  for (int i = 0; i < props_->Count(); ++i) {
    property_->SetAsString(props_->Get(i));
    if (!property_->Enabled || property_->State == TpsPropertyState::psWrite) continue;
    // Kept aside: a click handler run by this line may use the saver again.
    std::string path = property_->Name;
    bool scrambled = property_->StoreEncrypted;
    // One stored value that does not fit its property must not keep the
    // settings after it from loading (start-up decisions read them next).
    try {
      loadLine(storage);
    } catch (const std::exception& e) {
      // For a scrambled line the exception text could carry the plain value, as those thrown in
      // setPublished do, so the log gets a fixed reason.
      std::string why = scrambled ? "the stored value does not convert" : e.what();
      rtl::log::warning("Property saver " + label() + ": line \"" + path + "\" not loaded: " + why);
    } catch (...) {
      rtl::log::warning("Property saver " + label() + ": line \"" + path + "\" not loaded");
    }
  }
}

void TpsPropSaver::loadLine(TpsStorage& storage) {
  const TpsProperty& line = *property_;
  const std::string& key = line.NameInData();
  // FindKey comes first so that a key not yet stored is not put on the list. A value that cannot
  // be unscrambled is deleted, and the next lookup then falls through to the default.
  if (line.StoreEncrypted && storage.FindKey(keyPath(key)) && !plainScrambledKey(storage, key))
    rtl::log::warning("Property saver " + label() + ": line \"" + line.Name +
                      "\": the stored value cannot be unscrambled and is dropped");
  // A stored value goes before the default. With neither, the property keeps the value it has.
  if (TpsKeyValue* stored = storage.FindKey(keyPath(key)))
    keyWrapper_.Assign(*stored);
  else if (line.DefValue.empty())
    return;
  else
    keyWrapper_.SetAsString(line.DefValue);

  switch (line.PropType) {
    case TpsPropertyType::ptPublished:
      setPublished(line.Name);
      break;
    case TpsPropertyType::ptCustom: {
      if (!customProperties_) break;
      TObject* instance = ownerForm_;
      std::string prop = key;
      if (FindInstance(instance, prop))
        customProperties_->SetPropertyValue(this, instance, keyWrapper_.GetAsVariant(), prop);
      break;
    }
    case TpsPropertyType::ptUser:
      if (OnSetUserProperty) {
        Variant value = keyWrapper_.GetAsVariant();
        OnSetUserProperty(this, key, value);
      }
      break;
    case TpsPropertyType::ptVariable:
      break;
  }
}

void TpsPropSaver::setPublished(const std::string& path) {
  TObject* instance = ownerForm_;
  std::string prop = path;
  if (!FindInstance(instance, prop)) return;
  if (OnSetProperty) {
    // A handler that sets allow to false keeps the property from being set here.
    bool allow = true;
    OnSetProperty(this, instance, prop, keyWrapper_.GetAsVariant(), allow);
    if (!allow) return;
  }
  if (prop.empty()) {
    if (auto* component = dynamic_cast<TComponent*>(instance))
      keyWrapper_.GetComponentProps(*component);
    return;
  }
  const vcl::TPropInfo* p = vcl::GetPropInfo(instance, prop);
  if (!p) return;
  switch (p->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
      vcl::SetOrdProp(instance, prop, keyWrapper_.GetAsInteger());
      break;
    case TTypeKind::tkEnumeration: {
      std::string member = keyWrapper_.GetAsString();
      // The value is stored by name. An unknown name throws, and loadLines logs it and goes on to
      // the next line.
      if (!vcl::SetEnumProp(instance, prop, member))
        throw rtl::EConvertError("'" + member + "' is not a value of " + p->Enum->Name);
      break;
    }
    case TTypeKind::tkFloat:
      vcl::SetFloatProp(instance, prop, keyWrapper_.GetAsFloat());
      break;
    case TTypeKind::tkString:
      vcl::SetStrProp(instance, prop, keyWrapper_.GetAsString());
      break;
    case TTypeKind::tkSet:
      // Saving writes sets as text, but an integer is taken as a bit mask: 5 selects members 0 and
      // 2. The cast keeps a mask with bit 31 set from turning negative.
      if (keyValue_.kvType == kvtInteger) {
        vcl::SetOrdProp(instance, prop, static_cast<uint32_t>(keyWrapper_.GetAsInteger()));
      } else {
        std::string text = keyWrapper_.GetAsString();
        if (!vcl::SetSetProp(instance, prop, text))
          throw rtl::EConvertError("'" + text + "' is not a set of " + p->Enum->Name);
      }
      break;
    case TTypeKind::tkClass: {
      // The kind of object decides how the value is used: a string list takes it as its lines,
      // another persistent object takes its sub-properties from it. For a component, or a property
      // that is null now, the text is a component name such as Form2.Table1; a name not found
      // leaves the reference alone.
      TObject* object = p->GetObj ? p->GetObj(instance) : nullptr;
      if (auto* lines = dynamic_cast<vcl::TStrings*>(object)) {
        lines->SetText(keyWrapper_.GetAsString());
      } else if (object && !object->Is<TComponent>()) {
        if (auto* persistent = dynamic_cast<vcl::TPersistent*>(object))
          keyWrapper_.GetPersistentProps(*persistent);
      } else if (TComponent* found = psFindGlobalComponent(keyWrapper_.GetAsString(), Owner())) {
        vcl::SetObjectProp(instance, prop, found);
      }
      break;
    }
    case TTypeKind::tkInt64:
      vcl::SetInt64Prop(instance, prop, keyWrapper_.GetAsInt64());
      break;
  }
}

// Runs after the lines and catches standard exceptions itself, so a bad placement costs only the
// window position. Without a stored key the window stays as it is.
void TpsPropSaver::loadPlacement(TpsStorage& storage) {
  if (!ownerIsForm_ || !storage.FindKey(keyPath(kFormPlacement))) return;
  try {
    if (options_.Contains(TpsPropSaverOption::poEncryptFormPlacement) &&
        !plainScrambledKey(storage, kFormPlacement)) {
      rtl::log::warning("Property saver " + label() +
                        ": the stored window placement cannot be unscrambled and is dropped");
      return;
    }
    SetFormPlacement(storage.ReadString(keyPath(kFormPlacement), ""));
  } catch (const std::exception& e) {
    rtl::log::warning("Property saver " + label() + ": window placement not loaded: " + e.what());
  }
}

// ---- saving ------------------------------------------------------------------------------

void TpsPropSaver::SaveValues() {
  states_.Include(TpsPropSaverState::psSaveValues);
  auto finish = [this] {
    try {
      if (OnAfterSave) OnAfterSave(this);
    } catch (...) {
      states_.Exclude(TpsPropSaverState::psSaveValues);
      throw;
    }
    states_.Exclude(TpsPropSaverState::psSaveValues);
  };
  try {
    if (OnBeforeSave) OnBeforeSave(this);
    if (TpsStorage* storage = Storage()) {
      storage->SetRootSection(section_);
      // Nothing is caught per line as in loading: a line that throws ends the save, and finish
      // still runs before the exception goes on.
      for (int i = 0; i < props_->Count(); ++i) {
        property_->SetAsString(props_->Get(i));
        saveLine(*storage);
      }
      if (options_.Contains(TpsPropSaverOption::poStoreFormPlacement) && ownerIsForm_) {
        storage->WriteString(keyPath(kFormPlacement), GetFormPlacement());
        if (options_.Contains(TpsPropSaverOption::poEncryptFormPlacement))
          CheckInEncryptKeys(*storage, kFormPlacement);
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TpsPropSaver::SaveNow() {
  // A value being loaded can fire a handler that calls SaveNow; saving then would overwrite
  // settings not loaded yet.
  if (states_.Contains(TpsPropSaverState::psLoadValues)) return;
  SaveValues();
  if (TpsStorage* storage = Storage(); storage && storage->Active()) storage->Save();
}

void TpsPropSaver::saveLine(TpsStorage& storage) {
  const TpsProperty& line = *property_;
  // A load-only line leaves its key as it is.
  if (line.State == TpsPropertyState::psRead) return;
  const std::string& key = line.NameInData();
  bool hasValue = false;
  if (line.Enabled) {
    switch (line.PropType) {
      case TpsPropertyType::ptPublished:
        hasValue = getPublished(line.Name);
        break;
      case TpsPropertyType::ptCustom: {
        if (!customProperties_) break;
        TObject* instance = ownerForm_;
        std::string prop = key;
        if (!FindInstance(instance, prop)) break;
        Variant value;
        customProperties_->GetPropertyValue(this, instance, value, prop);
        // An empty value from a provider means no value, while a user property counts as having
        // one once its handler has run.
        if (!value.IsEmpty()) {
          keyWrapper_.SetAsVariant(value);
          hasValue = true;
        }
        break;
      }
      case TpsPropertyType::ptUser:
        if (OnGetUserProperty) {
          Variant value;
          OnGetUserProperty(this, key, value);
          keyWrapper_.SetAsVariant(value);
          hasValue = true;
        }
        break;
      case TpsPropertyType::ptVariable:
        break;
    }
  }
  // A value equal to the line's default is not stored: with default 10 and the property at 10 the
  // key goes, and the next load gets 10 from the line. poStoreDefValues turns this off.
  if (hasValue && !options_.Contains(TpsPropSaverOption::poStoreDefValues) &&
      keyWrapper_.GetAsString() == line.DefValue)
    hasValue = false;

  // Also reached by disabled lines and by lines whose object is not found, so their old stored
  // value does not remain.
  if (!hasValue) {
    storage.KeyDelete(keyPath(key));
    return;
  }
  if (TpsKeyValue* stored = storage.FindKey(keyPath(key), true)) {
    keyWrapper_.AssignTo(*stored);
    if (line.StoreEncrypted) CheckInEncryptKeys(storage, key);
  }
}

bool TpsPropSaver::getPublished(const std::string& path) {
  TObject* instance = ownerForm_;
  std::string prop = path;
  if (!FindInstance(instance, prop)) return false;
  if (OnGetProperty) {
    bool allow = true;
    OnGetProperty(this, instance, prop, keyWrapper_.GetAsVariant(), allow);
    if (!allow) return false;
  }
  if (prop.empty()) {
    auto* component = dynamic_cast<TComponent*>(instance);
    if (!component) return false;
    keyWrapper_.SetComponentProps(*component);
    return true;
  }
  const vcl::TPropInfo* p = vcl::GetPropInfo(instance, prop);
  if (!p) return false;
  switch (p->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
      keyWrapper_.SetAsInteger(static_cast<int32_t>(vcl::GetOrdProp(instance, prop)));
      return true;
    case TTypeKind::tkEnumeration:
      keyWrapper_.SetAsString(vcl::GetEnumProp(instance, prop));
      return true;
    case TTypeKind::tkFloat:
      keyWrapper_.SetAsFloat(vcl::GetFloatProp(instance, prop));
      return true;
    case TTypeKind::tkString:
      keyWrapper_.SetAsString(vcl::GetStrProp(instance, prop));
      return true;
    case TTypeKind::tkSet:
      keyWrapper_.SetAsString(vcl::GetSetProp(instance, prop));
      return true;
    case TTypeKind::tkClass: {
      TObject* object = p->GetObj ? p->GetObj(instance) : nullptr;
      if (!object) return false;
      if (auto* component = dynamic_cast<TComponent*>(object)) {
        TComponent* owner = component->Owner();
        // A component of another owner is written as Form2.Table1, the form psFindGlobalComponent
        // reads back; one with the saver's own owner needs no prefix.
        keyWrapper_.SetAsString(owner && owner != Owner() ? owner->Name() + "." + component->Name()
                                                          : component->Name());
        return true;
      }
      if (auto* lines = dynamic_cast<vcl::TStrings*>(object)) {
        keyWrapper_.SetAsString(lines->Text());
        return true;
      }
      if (auto* persistent = dynamic_cast<vcl::TPersistent*>(object)) {
        keyWrapper_.SetPersistentProps(*persistent);
        return true;
      }
      return false;
    }
    case TTypeKind::tkInt64:
      keyWrapper_.SetAsInt64(vcl::GetInt64Prop(instance, prop));
      return true;
  }
  return false;
}

// ---- window placement ------------------------------------------------------------------------

std::string TpsPropSaver::GetFormPlacement() const {
  // Writes ten numbers in the order flags, show command, minimised X and Y, maximised X and Y,
  // left, top, right, bottom. A normal window from 100, 80 to 500, 380 may give
  // 0,1,-1,-1,-1,-1,100,80,500,380. SetFormPlacement reads them by the same positions.
  auto* form = dynamic_cast<vcl::TCustomForm*>(ownerForm_);
  if (!form) return {};
  TWindowPlacement p = GetWindowPlacement(*form);
  // Windows uses the minimised position only when this flag is set, and SetFormPlacement passes
  // the stored flags on.
  if (form->FormStyle() == vcl::TFormStyle::fsMDIChild &&
      form->WindowState() == vcl::TWindowState::wsMinimized)
    p.flags |= WPF_SETMINPOSITION;
  const vcl::TRect& r = p.rcNormalPosition;
  std::string text;
  for (int64_t field :
       {int64_t{p.flags}, int64_t{p.showCmd}, int64_t{p.ptMinPosition.X},
        int64_t{p.ptMinPosition.Y}, int64_t{p.ptMaxPosition.X}, int64_t{p.ptMaxPosition.Y},
        int64_t{r.Left}, int64_t{r.Top}, int64_t{r.Right}, int64_t{r.Bottom}})
    text += (text.empty() ? "" : ",") + std::to_string(field);
  return text;
}

void TpsPropSaver::SetFormPlacement(std::string_view text) {
  auto* form = dynamic_cast<vcl::TCustomForm*>(ownerForm_);
  if (!form || psStringParamsCount(text) != 10) return;
  int32_t f[10];
  // All ten are converted before the form is touched, so a field that is not a number throws with
  // the window unchanged; loadPlacement catches it.
  for (int i = 0; i < 10; ++i) f[i] = rtl::StrToInt(psStringParams(text, i));

  TWindowPlacement p = GetWindowPlacement(*form);
  // SW_HIDE keeps the call below from showing a form that is still hidden; the stored show command
  // is applied through the window state instead.
  if (!form->Visible()) p.showCmd = SW_HIDE;
  p.flags = static_cast<uint32_t>(f[0]);
  p.ptMinPosition = {f[2], f[3]};
  p.ptMaxPosition = {f[4], f[5]};
  p.rcNormalPosition = {f[6], f[7], f[8], f[9]};
  SetWindowPlacement(*form, p);

  // f[1] is the stored show command: 2, 6 and 7 minimise, 3 maximises, and anything else gives a
  // normal window.
  switch (f[1]) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      form->SetWindowState(vcl::TWindowState::wsMinimized);
      break;
    case SW_SHOWMAXIMIZED:
      // As a maximise command: once the handlers running now (the form's
      // creation) have returned.
      vcl::PostToMainLoop([form, alive = form->LifeToken()] {
        // The token tells whether the form still exists when the posted call runs; the form
        // pointer alone could not.
        if (!alive.expired()) form->SetWindowState(vcl::TWindowState::wsMaximized);
      });
      break;
    default:
      form->SetWindowState(vcl::TWindowState::wsNormal);
      break;
  }
  form->Invalidate();
}

}  // namespace kits
