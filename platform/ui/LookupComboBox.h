#pragma once

#include <QComboBox>
#include <QPointer>
#include <QVariant>

namespace korbe::data {
class RecordSet;
}

namespace korbe::ui {

// A lookup combo box over a record set: the list shows listField of every row, the value is the
// keyField of the chosen row (numbers compare by value, so 12, 12.0 and "12" are one key).
// The key is kept while the list is closed or reloaded, and shown again once a row matches it.
class LookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);

    void setListSource(data::RecordSet* list, const QString& keyField, const QString& listField);
    data::RecordSet* listSource() const { return list_; }
    const QString& keyField() const { return keyField_; }
    const QString& listField() const { return listField_; }

    // The key of the chosen row; null when nothing is chosen.
    QVariant keyValue() const { return key_; }
    void setKeyValue(const QVariant& key);
    // Selects the row whose list text equals text; false when none does.
    bool setListText(const QString& text);

    // Reads the list again from the record set (done by itself when the record set changes).
    void reload();

    void showPopup() override;
    void hidePopup() override;

    // Equal keys in the manner of the lookups (numbers by value).
    static bool sameKey(const QVariant& a, const QVariant& b);

Q_SIGNALS:
    // The drop-down list closed (chosen or not).
    void closeUp();
    // The user or the program chose another key.
    void keyValueChanged(const QVariant& key);

private:
    void selectKey();

    QPointer<data::RecordSet> list_;
    QString keyField_;
    QString listField_;
    QVariant key_;
    bool loading_ = false;
};

} // namespace korbe::ui
