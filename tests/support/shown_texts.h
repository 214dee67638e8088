#pragma once
// The texts a window shows through its widgets, read from the widgets as
// they are on screen: labels (and whether they draw rich text), edits,
// memos, buttons, group boxes, tabs, window titles and every cell of an
// item view or table. A grid paints its own cells: see grid_cell_ink.h.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ShownText {
  QString text;
  bool rich = false;  // drawn as markup
  std::string widget;
};

inline void collectModel(const QAbstractItemModel& model, const QModelIndex& parent,
                         const std::string& widget, std::vector<ShownText>& out, int depth) {
  if (depth > 4) return;
  for (int r = 0; r < model.rowCount(parent); ++r)
    for (int c = 0; c < model.columnCount(parent); ++c) {
      const QModelIndex index = model.index(r, c, parent);
      out.push_back({model.data(index, Qt::DisplayRole).toString(), false, widget});
      if (c == 0 && model.hasChildren(index)) collectModel(model, index, widget, out, depth + 1);
    }
}

inline std::vector<ShownText> shownTexts(QWidget* root) {
  std::vector<ShownText> out;
  if (!root) return out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    const std::string name = w->metaObject()->className();
    if (w->isWindow()) out.push_back({w->windowTitle(), false, name + " title"});
    if (auto* l = qobject_cast<QLabel*>(w)) {
      const bool rich = l->textFormat() == Qt::RichText || l->textFormat() == Qt::MarkdownText ||
                        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
      out.push_back({l->text(), rich, name});
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      out.push_back({e->text(), false, name});
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      out.push_back({m->toPlainText(), false, name});
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
      out.push_back({t->toPlainText(), t->acceptRichText(), name});
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      out.push_back({b->text(), false, name});
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      out.push_back({g->title(), false, name});
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) out.push_back({tabs->tabText(i), false, name});
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
      if (v->model()) collectModel(*v->model(), v->rootIndex(), name, out, 0);
    }
  }
  return out;
}

// The widgets of root showing text (as Qt reads those bytes), and whether
// any of them draws it as markup.
struct Found {
  std::vector<std::string> widgets;
  bool rich = false;
};

inline Found find(QWidget* root, const std::string& text) {
  Found found;
  const QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (const ShownText& s : shownTexts(root))
    if (s.text.contains(wanted)) {
      found.widgets.push_back(s.widget);
      found.rich = found.rich || s.rich;
    }
  return found;
}

}  // namespace testing_support
