#pragma once

#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

namespace korbe::ui {

class DataGrid;
class GridDelegate;

// One column of a DataGrid, bound to a field of the grid's record set. objectName() is the
// column's component name ("cds_brincosDBTableView1SEQUENCIA", "cbEtiquetas"...).
class GridColumn : public QObject {
    Q_OBJECT
public:
    enum class Editor { Text, CheckBox, Lookup, Combo, Date };

    GridColumn(DataGrid* grid, const QString& name, const QString& fieldName);

    DataGrid* grid() const;
    const QString& fieldName() const { return field_; }

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    int width() const { return width_; }
    void setWidth(int width);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    bool isSortable() const { return sortable_; }
    void setSortable(bool on) { sortable_ = on; }
    bool isFilterable() const { return filterable_; }
    void setFilterable(bool on) { filterable_ = on; }

    Editor editor() const { return editor_; }
    // Check box: stores checked / unchecked; the cell shows the box, the value's text ("1",
    // "0") is what prints and filters.
    void setCheckBox(const QVariant& checked, const QVariant& unchecked);
    const QVariant& checkedValue() const { return checked_; }
    const QVariant& uncheckedValue() const { return unchecked_; }
    // Drop-down lookup: stores keyField of the chosen row of list, shows its displayField.
    // allowTyping: the text can be typed and is matched against the list. postOnChoice: the
    // record is posted as soon as a value is chosen.
    void setLookup(data::RecordSet* list, const QString& keyField, const QString& displayField,
                   bool allowTyping = false);
    data::RecordSet* lookupList() const { return lookup_; }
    const QString& lookupKey() const { return lookupKey_; }
    const QString& lookupDisplay() const { return lookupDisplay_; }
    bool allowTyping() const { return typing_; }
    // Combo box offering items; stores the chosen text (or, allowTyping, any text typed).
    void setComboItems(const QStringList& items, bool allowTyping = false);
    const QStringList& comboItems() const { return items_; }
    // Date edit that can be empty.
    void setDateEditor();
    // Text editor: what is typed goes in upper case.
    void setUpperCase(bool on) { upperCase_ = on; }
    bool upperCase() const { return upperCase_; }
    // Text editor with a search button (also F3 in the editor): buttonClicked() asks for it.
    void setSearchButton(bool on) { searchButton_ = on; }
    bool searchButton() const { return searchButton_; }

    // The record is posted as soon as a value is chosen in a drop-down or a check box toggled.
    void setPostOnChoice(bool on) { postOnChoice_ = on; }
    bool postOnChoice() const { return postOnChoice_; }
    // Drop-down lookup: the list shows this caption over its column ("Descrição").
    void setListCaption(const QString& caption) { listCaption_ = caption; }
    const QString& listCaption() const { return listCaption_; }

Q_SIGNALS:
    // The cell's drop-down editor is opening, or its list is about to drop down (the
    // "InitPopup" of the column's properties): a list it reads can be refreshed here.
    void initPopup();
    // The drop-down of the cell's editor closed (the "CloseUp" of the column's properties).
    void closeUp();
    // A value was chosen in the drop-down, typed and accepted, or the check box was clicked,
    // and stored in the record (the "validate" of the column's properties).
    void valueChosen();
    // The search button of the cell's editor was pressed, or F3 in it.
    void buttonClicked();

private:
    friend class DataGrid;
    void changed();
    // Gives a new data source the column's caption, read-only state and editor.
    void applyTo(data::RecordSetModel& model) const;

    QString field_;
    QString caption_;
    int width_ = 64;
    bool visible_ = true;
    bool readOnly_ = false;
    bool sortable_ = true;
    bool filterable_ = true;
    Editor editor_ = Editor::Text;
    QVariant checked_, unchecked_;
    QPointer<data::RecordSet> lookup_;
    QString lookupKey_, lookupDisplay_;
    bool typing_ = false;
    QStringList items_;
    bool postOnChoice_ = false;
    bool upperCase_ = false;
    bool searchButton_ = false;
    QString listCaption_;
    GridDelegate* delegate_ = nullptr;
};

// The widths of columns that fill a view `available` pixels wide, in proportion to their
// configured widths: a column whose share would cut its title keeps the title's width, the others
// share the rest, the last of them taking what is left; none is narrower than 1.
QList<int> fillWidths(const QList<int>& widths, const QList<int>& titleWidths, int available);

} // namespace korbe::ui
