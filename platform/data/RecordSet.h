#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/Event.h"

#include <memory>
#include <vector>

namespace korbe::data {

class Provider;
class ResultData;

enum class RecordState { Inactive, Browse, Edit, Insert };
enum class UpdateKind { Modify, Insert, Delete };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// What a reconcile handler decides for a change the database refused (or that found no row):
//   Skip     keep the change pending and go on with the next one;
//   Abort    keep it pending and stop applying;
//   Merge    accept the row's current values as applied (no write) and go on;
//   Correct  try the write once more with the row's current values;
//   Cancel   undo the change on the client (old values back, a deleted row comes back);
//   Refresh  undo it and re-read the row from the database.
enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };

enum LocateOption : unsigned { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// The client dataset (`cds_Brincos`...). Holds every row fetched through its Provider, a current
// row, the states Browse / Edit / Insert, old and current values, a log of pending changes that
// applyUpdates() writes back through the provider, an in-memory filter, and the events the
// windows hang their rules on.
//
// Events, raised in the client dataset's order:
//   open():      BeforeOpen, (fetch), AfterOpen, AfterScroll
//   close():     BeforeClose, (close; an edit is discarded), AfterClose
//   scrolling:   (post of a pending edit), BeforeScroll, (move), AfterScroll
//   edit():      BeforeEdit, AfterEdit
//   insert()/append(): (post of a pending edit), BeforeInsert, BeforeScroll, (new row),
//                AfterInsert, AfterScroll
//   post():      BeforePost, (required-field check, row stored, change logged), AfterPost
//   cancel():    BeforeCancel, (undo), AfterCancel
//   remove():    BeforeDelete, BeforeScroll, (row removed, change logged), AfterDelete, AfterScroll
//   refresh():   (post of a pending edit), BeforeRefresh, (re-fetch), AfterRefresh, AfterScroll
//   applyUpdates(): ReconcileError for each refused change
// A handler is hooked with connect(), which returns the token that keeps it hooked (see
// Event.h). Every Before/After event takes several handlers, called in hook order;
// ReconcileError answers with an action and takes one handler at a time (a second connect()
// while one is hooked throws std::logic_error).
// A handler that throws (SilentAbort to show nothing) stops the handlers after it and vetoes the
// operation when it is a Before event: the state stays as it was (an edit stays in edit state).
// An After event that throws leaves the operation done and the exception propagates to the
// caller. A BeforePost handler that cancels the edit ends the post quietly (the handlers after it
// still run).
// Scrolling to the row that is already current raises no scroll events.
//
// Qt side: signals for item models (see RecordSetModel); none is emitted while controls are
// disabled (disableControls()), and enableControls() of the last level emits reset.
class RecordSet : public DataSet {
    Q_OBJECT
public:
    using RecordEvent = Event<RecordSet&>;
    using ReconcileEvent = SingleEvent<ReconcileAction(RecordSet&, const DbError&, UpdateKind)>;

    explicit RecordSet(QObject* parent = nullptr);
    ~RecordSet() override;

    void setProvider(Provider* provider) { provider_ = provider; }
    Provider* provider() const { return provider_; }

    // ---- open / close
    // Fetches every row through the provider (which opens its Query, raising the query's
    // AfterOpen, where write-back flags are set). Opening an open record set does nothing.
    void open();
    // Discards an edit and every pending change.
    void close();
    // Re-fetch: posts a pending edit, then fetches again and keeps the current position
    // (clamped). Throws DataError ("Must apply updates before refreshing data") while changes are
    // pending.
    void refresh();
    bool isActive() const override { return state_ != RecordState::Inactive; }
    RecordState state() const { return state_; }
    bool isEditing() const { return state_ == RecordState::Edit || state_ == RecordState::Insert; }

    // ---- rows (positions count the rows the filter lets through)
    int recordCount() const override { return int(view_.size()); }
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    int currentRow() const override { return view_.empty() ? -1 : cur_; }
    void first() override;
    void next() override;
    void prior() override;
    void last() override;
    // Moves to a position (0-based); out of range positions are clamped.
    void moveTo(int row);
    // First row where field equals value (numbers compare by value, texts exactly unless
    // loCaseInsensitive, loPartialKey: the text starts with value); moves there and returns
    // true, or stays and returns false. Posts a pending edit first.
    bool locate(const QString& fieldName, const QVariant& value, LocateOptions options = {});
    // Same with several fields ("A;B"-style lookups): all must match.
    bool locate(const QStringList& fieldNames, const QVariantList& values,
                LocateOptions options = {});

    // ---- values
    QVariant value(int fieldIndex) const override;
    using DataSet::value;
    // As read from the database (null for an inserted row); after a successful apply the
    // applied value.
    QVariant oldValue(int fieldIndex) const override;
    using DataSet::oldValue;
    // Needs Edit or Insert state ("<name>: Dataset not in edit or insert mode"); converts to the
    // field's kind; empty text is null. Emits valueChanged.
    void setValue(int fieldIndex, const QVariant& v) override;
    // Any row, for views: the edit buffer for the current row in Edit/Insert state.
    QVariant valueAt(int row, int fieldIndex) const;
    UpdateStatus updateStatus() const; // of the current row

    // ---- editing
    void edit();   // Browse -> Edit (an empty set -> Insert, as append())
    void insert(); // new row before the current one
    void append(); // new row at the end
    void post();   // stores the edit/insert on the client and logs the change
    // The check post() makes after BeforePost: a required field without a value throws
    // DataError ("Field 'X' must have a value"). A BeforePost handler that must know the post
    // goes through runs it last.
    void checkRequired() const;
    void cancel(); // drops the edit (an inserted row goes away)
    void remove(); // deletes the current row (logged for applyUpdates)
    // Puts the set in edit state if it is not, then sets the field (grid/editor helper).
    void setFieldValue(const QString& fieldName, const QVariant& v);

    // ---- pending changes and write-back
    int changeCount() const;
    // Writes every pending change through the provider, in the order they were made, each as
    // its own autocommitted statement. A refused change or one that finds no row goes to
    // onReconcileError; while none is hooked the first refusal stops applying and its DbError
    // propagates (the change stays pending). Returns the number of refused changes.
    // maxErrors: stop after more than that many errors (-1: no limit). A pending edit is posted
    // first. An exception thrown by the handler propagates (the changes not yet applied stay).
    int applyUpdates(int maxErrors = -1);
    // Undoes every pending change on the client.
    void cancelUpdates();
    // Re-reads the current row from the database by its key fields (pfInKey) with the same
    // statement and parameters: its values and old values become the database's. A row that
    // has gone from the database is removed from the set. Throws DataError in Edit/Insert
    // state or when the row has a pending change, or without key fields.
    void refreshRecord();

    // ---- filter: "FIELD op value", op one of = <> < <= > >= LIKE; value a number, a quoted
    // text ('it''s', % and _ wildcards for LIKE) or NULL (with = or <>). Numbers compare by
    // value; a text against a numeric field must be a number; dates accept 'dd/MM/yyyy' or
    // 'yyyy-MM-dd'. An invalid filter throws DataError when set (or when filtering turns on).
    void setFilter(const QString& expression);
    const QString& filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    void setFilterCaseInsensitive(bool on);

    // ---- controls
    void disableControls() { ++controlsDisabled_; }
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // ---- events
    RecordEvent beforeOpen, afterOpen, beforeClose, afterClose;
    RecordEvent beforeScroll, afterScroll;
    RecordEvent beforeEdit, afterEdit, beforeInsert, afterInsert;
    RecordEvent beforePost, afterPost, beforeCancel, afterCancel;
    RecordEvent beforeDelete, afterDelete, beforeRefresh, afterRefresh;
    ReconcileEvent onReconcileError{"onReconcileError"};

Q_SIGNALS:
    // For item models. Rows are positions as above.
    void aboutToReset();
    void resetDone();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row); // values of a row changed (edit, post, cancel, re-read)
    void currentRowChanged(int row);
    void stateChanged(korbe::data::RecordState state);

private:
    struct Impl;
    void requireActive() const;
    void checkBrowseMode();
    void scrollTo(int row);
    void insertRow(bool atEnd);
    void dropInsertedRow();
    void revertSlot(int slot);
    void acceptSlot(int slot);
    void resetView(int keepSlot);
    bool reloadSlot(int slot);
    void rebuildView();
    void applyFilter();

    std::unique_ptr<Impl> d;

    Provider* provider_ = nullptr;
    RecordState state_ = RecordState::Inactive;
    std::vector<int> view_; // positions -> row slots
    int cur_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    QString filterText_;
    bool filtered_ = false;
    bool filterCi_ = false;
    int controlsDisabled_ = 0;
};

// Qt-style text of a state ("Browse"...), for messages and tests.
const char* stateName(RecordState state);

} // namespace korbe::data
