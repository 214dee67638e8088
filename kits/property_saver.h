#pragma once
// The property saver: keeps chosen properties of a form's components, and
// the form's window placement, as keys of a property storage
// (property_storage.h). It holds a list of property lines; LoadValues sets
// every line's property from its key, SaveValues writes every property into
// its key. Hooked to the owner form's events it loads and saves by itself.
//
// A property line is Path[,Default[,Name]][,FLAGS]:
//   Path     a dotted path from the owner form: "Edit4.Text",
//            "Label1.Font.Style" (through object properties), "WindowState"
//            (the form's own), or a component name alone (the whole component)
//   Default  the value taken at load when the key is missing
//   Name     the key name instead of the Path, in double quotes
//   FLAGS    3 or 4 letters found by position: when the 4th character from
//            the end is a comma the line ends in 3 flags, else when the 5th
//            is, in 4. E enabled; P published, C custom, U user, V variable;
//            D load and save, R load only, W save only; C scrambled.
// So `Edit12.Text,"","",EPDC` is an enabled published property, loaded and
// saved, stored scrambled under the key "Edit12.Text" with an empty Default.
// A line with a Default must carry flags for the Default to be read.
//
// Values by property kind: integers as integers, enumerations (Boolean
// included) as the member's name ("True", "wsMaximized"), sets as
// "[fsBold,fsItalic]", floats as floats, texts and string lists (their
// whole text) as strings, component references by name ("Edit1", or
// "Form1.Edit1" for another form's), other objects and whole components as
// buffers of their published properties.
//
// Loading takes every line on its own: a stored value that does not convert
// to its property is logged (never the value of a scrambled line) and the
// line skipped, and the lines after it and the placement still load. A line
// whose path names nothing is skipped at load and removes its key at save.
//
// A scrambled key is listed in the storage's EncryptKeys when it is saved
// and, at load, when it was not listed before the storage loaded: it is then
// unscrambled in place, so a value saved in one run reads back in the next
// (the registry back end keeps the scrambling word).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kits/property_storage.h"
#include "kits/storage_key_value.h"
#include "platform/vcl/core/prop_access.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/forms.h"

namespace kits {

class TpsPropSaver;

enum class TpsPropertyType { ptPublished, ptCustom, ptUser, ptVariable };
VCL_ENUM(TpsPropertyType, "ptPublished", "ptCustom", "ptUser", "ptVariable")

// psNormal: loaded and saved; psRead: loaded only; psWrite: saved only.
enum class TpsPropertyState { psNormal, psRead, psWrite };
VCL_ENUM(TpsPropertyState, "psNormal", "psRead", "psWrite")

enum class TpsPropSaverOption { poStoreFormPlacement, poStoreDefValues, poEncryptFormPlacement };
VCL_ENUM(TpsPropSaverOption, "poStoreFormPlacement", "poStoreDefValues", "poEncryptFormPlacement")
using TpsPropSaverOptions = vcl::TSet<TpsPropSaverOption>;

enum class TpsPropSaverLoad { wlManual, wlOnActivate, wlOnCreate, wlOnShow };
VCL_ENUM(TpsPropSaverLoad, "wlManual", "wlOnActivate", "wlOnCreate", "wlOnShow")

enum class TpsPropSaverSave { wsManual, wsOnClose, wsOnDeactivate, wsOnDestroy, wsOnHide };
VCL_ENUM(TpsPropSaverSave, "wsManual", "wsOnClose", "wsOnDeactivate", "wsOnDestroy", "wsOnHide")

enum class TpsPropSaverState { psLoadValues, psSaveValues };
VCL_ENUM(TpsPropSaverState, "psLoadValues", "psSaveValues")
using TpsPropSaverStates = vcl::TSet<TpsPropSaverState>;

// (Sender, Instance, PropName, Value, Allow): a published property about to
// be set or read; Allow := false refuses it.
using TpsPropertyEvent =
    std::function<void(vcl::TObject* sender, vcl::TObject* instance, const std::string& propName,
                       const Variant& value, bool& allow)>;
// (Sender, PropName, Value): a user property's value (given at load,
// asked for at save).
using TpsUserPropertyEvent =
    std::function<void(vcl::TObject* sender, const std::string& propName, Variant& value)>;

// One property line, parsed. A saver reuses one for all its lines: a flag
// letter that names no kind or direction keeps the previous line's.
class TpsProperty {
 public:
  std::string Name;       // the Path
  std::string SubstName;  // the Name
  std::string DefValue;   // the Default
  bool Enabled = true;
  TpsPropertyType PropType = TpsPropertyType::ptPublished;
  TpsPropertyState State = TpsPropertyState::psNormal;
  int32_t ExtFlags = 0;
  bool StoreEncrypted = false;

  void SetAsString(std::string_view line);
  void SetParams(std::string_view flags);
  // The key in the storage: SubstName when given, else the Path.
  const std::string& NameInData() const { return SubstName.empty() ? Name : SubstName; }
};

// The base of custom-property providers: a descendant reads and writes the
// properties of lines flagged C in its own way.
class TpsAddInProperties : public vcl::TComponent {
  VCL_CLASS(TpsAddInProperties)
 public:
  using vcl::TComponent::TComponent;

  // The base gives an empty value (nothing is stored).
  virtual void GetPropertyValue(TpsPropSaver* saver, vcl::TObject* instance, Variant& value,
                                const std::string& propName);
  virtual void SetPropertyValue(TpsPropSaver* saver, vcl::TObject* instance, const Variant& value,
                                const std::string& propName);
};

class TpsPropSaver : public TpsStorageClient {
  VCL_CLASS(TpsPropSaver)
 public:
  explicit TpsPropSaver(vcl::TComponent* owner);
  ~TpsPropSaver() override;

  // In a form designer the section follows the name ("Form9.psPropSaver1").
  void SetName(const std::string& name) override;

  // When false the hooked events neither load nor save; explicit calls do.
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }

  TpsAddInProperties* CustomProperties() const { return customProperties_; }
  void SetCustomProperties(TpsAddInProperties* provider);

  TpsPropSaverOptions Options() const { return options_; }
  void SetOptions(TpsPropSaverOptions options) { options_ = options; }

  // The saver's section of the storage ("Form9.psPropSaver1").
  const std::string& RootSection() const { return section_; }
  void SetRootSection(const std::string& section);
  // The section as an absolute path with a separator at both ends:
  // "\Form9.psPropSaver1\".
  const std::string& PreparedSection() const { return preparedSection_; }

  // The property lines; the setter copies them.
  vcl::TStringList* Properties() const { return props_.get(); }
  void SetProperties(vcl::TStringList* lines);

  // Hooking the owner's events. A form's own handler is saved and runs
  // inside the saver's: after the load, before the save. The form's
  // handlers must therefore be assigned before these are set, as the form
  // loader's order has it. A data module accepts only wlOnCreate and
  // wsOnDestroy (and the manual settings).
  TpsPropSaverLoad WhenLoad() const { return whenLoad_; }
  void SetWhenLoad(TpsPropSaverLoad when);
  TpsPropSaverSave WhenSave() const { return whenSave_; }
  void SetWhenSave(TpsPropSaverSave when);

  TpsPropSaverStates States() const { return states_; }

  // Sets every property from the storage, then the window placement.
  // Without a storage only OnBeforeLoad and OnAfterLoad are raised. A line
  // that fails is logged and skipped; events raised by the handlers
  // (OnBeforeLoad...) reach the caller.
  void LoadValues();
  // Writes every property, then the window placement, into the storage's
  // memory; the storage writes them to its back end when it saves. An
  // exception reaches the caller (OnAfterSave is still raised).
  void SaveValues();
  // SaveValues, then the storage writes its whole tree to its back end at
  // once: for a setting the user has just confirmed, kept from then on
  // however the program ends. Nothing happens while the saver loads (a
  // handler the load runs confirms nothing) or when the storage is not
  // active (it holds nothing loaded to write back). Exceptions reach the
  // caller.
  void SaveNow();

  // Resolves a dotted path from instance: on success instance is the
  // object that has the property and path the property's name (empty for a
  // whole component).
  bool FindInstance(vcl::TObject*& instance, std::string& path) const;

  // The owner form's placement as ten numbers, "" without a form.
  std::string GetFormPlacement() const;
  // Applies a placement of exactly ten numbers (any other count is
  // ignored); raises rtl::EConvertError for a field that is no number.
  void SetFormPlacement(std::string_view text);

  // The first owner up the chain that is a form or a data module.
  vcl::TComponent* OwnerForm() const { return ownerForm_; }
  bool OwnerIsForm() const { return ownerIsForm_; }

  vcl::TNotifyEvent OnAfterLoad;
  vcl::TNotifyEvent OnAfterSave;
  vcl::TNotifyEvent OnBeforeLoad;
  vcl::TNotifyEvent OnBeforeSave;
  TpsPropertyEvent OnGetProperty;
  TpsPropertyEvent OnSetProperty;
  TpsUserPropertyEvent OnGetUserProperty;
  TpsUserPropertyEvent OnSetUserProperty;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  // The hooked handlers.
  void NewFormLoad(vcl::TObject* sender);
  void NewFormSave(vcl::TObject* sender);
  void NewFormCloseQuery(vcl::TObject* sender, bool& canClose);
  vcl::TNotifyEvent* loadEvent(TpsPropSaverLoad when) const;
  vcl::TNotifyEvent* saveEvent(TpsPropSaverSave when) const;
  bool ownerWindowExists() const;
  void hook(TpsPropSaverLoad when);
  void unhook(TpsPropSaverLoad when);
  void hook(TpsPropSaverSave when);
  void unhook(TpsPropSaverSave when);

  void loadLines(TpsStorage& storage);
  void loadLine(TpsStorage& storage);
  void loadPlacement(TpsStorage& storage);
  void saveLine(TpsStorage& storage);
  void setPublished(const std::string& path);
  bool getPublished(const std::string& path);
  // The key's absolute path: a click handler run while loading may move
  // the storage's root section to another saver's.
  std::string keyPath(std::string_view key) const;
  // Lists a key for scrambling by the storage when it saves.
  void CheckInEncryptKeys(TpsStorage& storage, const std::string& key);
  // Makes a scrambled key hold its plain value; false (and the key
  // removed) when it does not unscramble.
  bool plainScrambledKey(TpsStorage& storage, const std::string& key);
  std::string label() const;

  std::unique_ptr<TpsProperty> property_;
  bool active_ = true;
  TpsAddInProperties* customProperties_ = nullptr;
  TpsPropSaverOptions options_{TpsPropSaverOption::poStoreFormPlacement,
                               TpsPropSaverOption::poStoreDefValues};
  std::unique_ptr<vcl::TStringList> props_;
  std::string section_;
  std::string preparedSection_ = "\\";
  TpsPropSaverStates states_;
  vcl::TNotifyEvent safeFormLoad_;
  vcl::TNotifyEvent safeFormSave_;
  vcl::TCloseQueryEvent safeFormCloseQuery_;
  vcl::TComponent* ownerForm_ = nullptr;
  bool ownerIsForm_ = false;
  TpsPropSaverLoad whenLoad_ = TpsPropSaverLoad::wlManual;
  TpsPropSaverSave whenSave_ = TpsPropSaverSave::wsManual;
  // The value of the line at hand.
  TpsKeyValue keyValue_;
  TpsKeyValueWrapper keyWrapper_;
};

// A component named by text: "Form1.Edit1" is Edit1 of the form (or else
// the data module) named exactly Form1; "Edit1" is one of owner's
// components. nullptr when there is none.
vcl::TComponent* psFindGlobalComponent(std::string_view name, const vcl::TComponent* owner);

// Set properties as "[fsBold,fsItalic]" and back (brackets optional, "" and
// "[]" the empty set): the forms layer's own.
using vcl::GetSetProp;
using vcl::SetSetProp;

// Comma-separated fields: the count (0 for the empty text) and field index
// from 0 ("" past the last one).
int psStringParamsCount(std::string_view text);
std::string psStringParams(std::string_view text, int index);

}  // namespace kits
