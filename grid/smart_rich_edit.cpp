/*
 * Holds formatted text as a document, measures it, and keeps it in step with a QTextEdit when
 * there is one. A load replaces the stored document, measures it and announces the Text aspect,
 * for which UpdateView refills the widget; an edit in the widget comes back through textChanged
 * and ViewDocumentEdited. fromView_ is set during a refill, so that it is not read back as an
 * edit. StateMutex guards the stored document, the measured size and the lock flag, and is
 * released before a method that takes it again is called.
 */
#include "grid/smart_rich_edit.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QTextEdit>
#include <cmath>

#include "grid/rich_text_document.h"
#include "platform/messages/exception_hook.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/view.h"

namespace grid {

const vcl::TClassInfo& TSmartRichEdit::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSmartRichEdit>("TSmartRichEdit", &vcl::TWinControl::StaticClass())
          .Build();
  return info;
}

TSmartRichEdit::TSmartRichEdit(vcl::TComponent* owner, TSmartGrid* grid)
    : vcl::TWinControl(owner), FGrid(grid) {
  SetBounds(0, 0, 185, 89);
  SetColor(vcl::clWindow);
}

TSmartRichEdit::~TSmartRichEdit() = default;

void TSmartRichEdit::LoadRichText(std::string_view text) {
  rtf::TRichDocument document;
  if (rtf::IsRichText(text))
    document = rtf::ReadRTF(text);
  else if (!text.empty())
    document = rtf::PlainTextDocument(text);
  {
    // Parsing is finished before the lock is taken, so readers on other threads wait only for the
    // move.
    std::lock_guard lock(StateMutex());
    document_ = std::move(document);
  }
  // Measuring comes before the announcement, so whoever reacts to the change finds the size of the
  // new text, unless the control is locked.
  RequestSize();
  Changed(vcl::aspect::Text);
}

rtf::TRichDocument TSmartRichEdit::Document() const {
  std::lock_guard lock(StateMutex());
  return document_;
}

std::string TSmartRichEdit::RichText() const {
  return rtf::WriteRTF(Document());
}

std::string TSmartRichEdit::PlainText() const {
  return Document().PlainText();
}

int TSmartRichEdit::ReqWidth() const {
  return Get(FReqWidth);
}
int TSmartRichEdit::ReqHeight() const {
  return Get(FReqHeight);
}
void TSmartRichEdit::Lock() {
  std::lock_guard lock(StateMutex());
  FLocked = true;
}
void TSmartRichEdit::Unlock() {
  std::lock_guard lock(StateMutex());
  FLocked = false;
}
bool TSmartRichEdit::Locked() const {
  return Get(FLocked);
}

void TSmartRichEdit::RequestSize() {
  // Text layout needs a QGuiApplication for its fonts; without one, or while locked, the previous
  // size stays.
  if (Locked() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QTextDocument layout;
  rtf::FillTextDocument(layout, Document(), vcl::ToQFont(Font()->Snapshot()));
  const QSizeF extent = layout.size();
  std::lock_guard lock(StateMutex());
  // Rounded up, since 84.2 cut to 84 would be too narrow for the text.
  FReqWidth = static_cast<int>(std::ceil(extent.width()));
  FReqHeight = static_cast<int>(std::ceil(extent.height()));
}

void TSmartRichEdit::ViewDocumentEdited(const rtf::TRichDocument& document) {
  {
    std::lock_guard lock(StateMutex());
    // Differing plain texts settle the matter without writing both documents as RTF; when they
    // agree, the RTF still shows a change of format alone, such as a word made bold.
    if (document_.PlainText() == document.PlainText() &&
        rtf::WriteRTF(document_) == rtf::WriteRTF(document))
      return;
    document_ = document;
  }
  fromView_ = true;
  RequestSize();
  fromView_ = false;
}

bool TSmartRichEdit::Borderless() const { return Get(borderless_); }
void TSmartRichEdit::SetBorderless(bool value) {
  if (Put(borderless_, value)) Changed(vcl::aspect::State);
}

namespace {

class RichEditView : public vcl::TView<QTextEdit> {
 public:
  using vcl::TView<QTextEdit>::TView;

 protected:
  // Qt passes both pasted and dropped content through here.
  void insertFromMimeData(const QMimeData* source) override {
    if (vcl::OffersNothing(source)) return;  // an empty clipboard or selection
    QTextEdit::insertFromMimeData(source);
  }
};

}  // namespace

QWidget* TSmartRichEdit::CreateView(QWidget* parent) {
  auto* edit = new RichEditView(this, parent);
  edit->setAcceptRichText(true);
  // With edit as the context object, the connection ends with the widget.
  QObject::connect(edit, &QTextEdit::textChanged, edit, [edit] {
    auto* self = dynamic_cast<TSmartRichEdit*>(edit->Owner());
    if (!self || self->fromView_) return;
    msg::guarded("rich edit change",
                 [&] { self->ViewDocumentEdited(rtf::ReadTextDocument(*edit->document())); });
  });
  return edit;
}

void TSmartRichEdit::UpdateView(uint32_t aspects) {
  vcl::TWinControl::UpdateView(aspects);
  auto* edit = static_cast<QTextEdit*>(View());
  if (aspects & vcl::aspect::State) {
    const bool bare = Borderless();
    edit->setFrameShape(bare ? QFrame::NoFrame : QFrame::StyledPanel);
    edit->setVerticalScrollBarPolicy(bare ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    edit->setHorizontalScrollBarPolicy(bare ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  }
  if (aspects & (vcl::aspect::Text | vcl::aspect::Font)) {
    const rtf::TRichDocument document = Document();
    // Right after an edit the content equals what the widget holds, and a refill would disturb the
    // document being typed in. Comparing as RTF catches changes of format as well as of text.
    if (rtf::WriteRTF(rtf::ReadTextDocument(*edit->document())) != rtf::WriteRTF(document)) {
      fromView_ = true;
      rtf::FillTextDocument(*edit->document(), document, vcl::ToQFont(Font()->Snapshot()));
      edit->document()->setDocumentMargin(2);
      fromView_ = false;
    }
  }
}

}  // namespace grid
