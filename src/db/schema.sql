-- KestaSMS database. Text compares without regard to letter case, so "Friends"
-- and "friends" are one group and template duplicates ignore case.
-- Dates are kept as yyyy-MM-dd text.

-- Contacts. The program assigns id (highest + 1); columns are also read by position.
CREATE TABLE smstable (
  id              INTEGER PRIMARY KEY,
  name            TEXT COLLATE NOCASE,
  "Mobile number" TEXT COLLATE NOCASE,
  f1              TEXT COLLATE NOCASE
);
CREATE INDEX smstable_group_name ON smstable (f1, name);

-- One row per send or resend batch.
CREATE TABLE sms_counter (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  date         TEXT,
  status       INTEGER,
  counter      INTEGER,
  frm_counter  INTEGER,
  msg          TEXT COLLATE NOCASE,
  grp          TEXT COLLATE NOCASE,
  not_sent     TEXT COLLATE NOCASE DEFAULT '-',
  sms_reset_id INTEGER
);
CREATE INDEX sms_counter_reset ON sms_counter (sms_reset_id);
CREATE INDEX sms_counter_date ON sms_counter (date);
CREATE INDEX sms_counter_group ON sms_counter (grp);

-- One row per reset of the sent-message counter; the newest marks the current period.
CREATE TABLE sms_reset (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  date       TEXT,
  counter_id INTEGER
);

-- Message templates.
CREATE TABLE sent_items (
  id      INTEGER PRIMARY KEY AUTOINCREMENT,
  txt_msg TEXT COLLATE NOCASE,
  date    TEXT
);
CREATE INDEX sent_items_text ON sent_items (txt_msg);

-- Exactly one row: the phone's port.
CREATE TABLE settings (
  port TEXT NOT NULL
);
