-- QC.mdb: the quality-control database, as delivered. The program writes Reagent, Data
-- and Statistic and only reads Item, whose four codes it relies on.
-- Column types carry their DAO meaning (see platform/Database.cpp).
CREATE TABLE Item (
    ID   INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT(255),
    Code TEXT(255),
    Type LONG
);

CREATE TABLE Reagent (
    ID      INTEGER PRIMARY KEY AUTOINCREMENT,
    BatchNo TEXT(255),
    Date    DATETIME,
    Type    LONG
);

CREATE TABLE Data (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ItemID    LONG,
    ReagentID LONG,
    Date      DATETIME,
    Value     SINGLE
);
CREATE INDEX DataByBatch ON Data (ReagentID, ItemID);

CREATE TABLE Statistic (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    ReagentID LONG,
    ItemID    LONG,
    Average   SINGLE,
    SD        SINGLE,
    Specify   BOOLEAN
);

-- Type 0 whole-blood control, 1 plasma control. The display names are our choice.
INSERT INTO Item (ID, Name, Code, Type) VALUES
    (1, '全血低切质控(1/s)',   'ViscLow',    0),
    (2, '全血中切质控(50/s)',  'ViscMiddle', 0),
    (3, '全血高切质控(200/s)', 'ViscHigh',   0),
    (4, '血浆质控',            'Plasma',     1);
