-- Data.mdb: the results database, as delivered with a new installation.
-- Column types carry their DAO meaning (see platform/Database.cpp): BOOLEAN, BYTE, SHORT,
-- LONG, CURRENCY, SINGLE, DOUBLE, DATETIME, TEXT(n), LONGTEXT (a Memo), LONGBINARY.
-- Memo columns are declared LONGTEXT, Jet's other name for a Memo, so that SQLite keeps
-- their text exactly as written.

-- One row per sample. Item columns of items added later are appended at start-up as
-- TEXT(50); every item in use below already has its column.
CREATE TABLE TestData (
    TestDataID          INTEGER PRIMARY KEY AUTOINCREMENT,
    序号                LONG,
    日期                DATETIME,
    时间                DATETIME,
    姓名                TEXT(50),
    性别                BOOLEAN DEFAULT 1,
    年龄                LONG,
    病历号              TEXT(50),
    科别                TEXT(50),
    病区                TEXT(50),
    床号                TEXT(50),
    送检医生            TEXT(50),
    检验医生            TEXT(50),
    核对医生            TEXT(50),
    核对日期            DATETIME,
    送检目的            TEXT(50),
    临床诊断            TEXT(255),
    条码                TEXT(50),
    血流变号            TEXT(50),
    血沉号              TEXT(50),
    血沉                SINGLE,
    压积                SINGLE,
    血浆粘度            SINGLE,
    全血粘度            TEXT(50),
    全血粘度数据        LONGBINARY,
    ViscRaw             LONGBINARY,
    PlasmRaw            LONGBINARY,
    卡松粘度            SINGLE,
    屈服应力            TEXT(50),
    结果分析            LONGTEXT,
    血沉最大沉降率      SINGLE,
    血沉最大沉降率时间  SINGLE,
    血小板聚集率        SINGLE,
    全血低切还原粘度    SINGLE,
    全血中切还原粘度    TEXT(50),
    全血高切还原粘度    SINGLE,
    红细胞刚性指数      SINGLE,
    红细胞变形指数TK    SINGLE,
    红细胞电泳指数      TEXT(50),
    血沉方程K值         SINGLE,
    红细胞计数          DOUBLE,
    血红蛋白            SINGLE,
    红细胞聚集指数      SINGLE,
    红细胞聚集系数      DOUBLE,
    低切流阻            DOUBLE,
    中切流阻            DOUBLE,
    高切流阻            DOUBLE,
    全血低切相对指数    SINGLE,
    全血中切相对指数    TEXT(50),
    全血高切相对指数    SINGLE,
    纤维蛋白原          DOUBLE,
    红细胞内粘度        DOUBLE
);
-- The record of a day and sample number is looked up all the time.
CREATE INDEX TestDataByDay ON TestData (日期, 序号);

CREATE TABLE Items (
    ItemID       INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         TEXT(255),
    Unit         TEXT(255),
    MaleNormal   TEXT(255),
    FemaleNormal TEXT(255),
    Class        TEXT(255),
    Test         BOOLEAN,
    "Order"      LONG,
    UserItem     BOOLEAN,
    MRU          TEXT(255),
    EditType     TEXT(255)
);

CREATE TABLE ShearRate (
    ShearRateID  INTEGER PRIMARY KEY AUTOINCREMENT,
    ShearRate    SINGLE,
    MaleNormal   TEXT(255),
    FemaleNormal TEXT(255)
);
-- One row a rate: the set-up dialog relies on a second one being refused.
CREATE UNIQUE INDEX ShearRateByRate ON ShearRate (ShearRate);

CREATE TABLE Visc (
    ViscID     INTEGER PRIMARY KEY AUTOINCREMENT,
    TestDataID LONG,
    ShearRate  SINGLE,
    Visc       SINGLE
);
CREATE INDEX ViscByRecord ON Visc (TestDataID);

-- Reference shear rates (1/s) and whole-blood viscosity normal ranges (mPa·s). The rates
-- 1, 30 and 200 feed the derived indices; the other rates and all the ranges are our
-- choice, typical of cone-plate instruments at 37 °C, for the laboratory to adjust.
INSERT INTO ShearRate (ShearRate, MaleNormal, FemaleNormal) VALUES
    (1,   '14.50-22.00', '12.50-19.00'),
    (5,   '8.20-11.80',  '7.20-10.20'),
    (10,  '6.80-9.20',   '6.00-8.10'),
    (30,  '5.40-7.00',   '4.80-6.20'),
    (50,  '5.00-6.40',   '4.50-5.70'),
    (100, '4.60-5.80',   '4.10-5.20'),
    (150, '4.40-5.50',   '3.90-5.00'),
    (200, '4.20-5.30',   '3.80-4.80');

-- The items installed with the program (UserItem FALSE). Classes: "基本信息" patient
-- data, "测试结果" measured values, "换算结果" the derived indices (their ranges are
-- derived from the measured ones when the operator edits a range), "生化结果" and
-- "其它结果" values entered by hand or delivered by side instruments, "系统" values the
-- program keeps for itself and never lists. Units and ranges are our choice.
INSERT INTO Items (Name, Unit, MaleNormal, FemaleNormal, Class, Test, "Order", UserItem, MRU, EditType) VALUES
    ('序号',     '', '', '', '基本信息', 1, 0,  0, '', ''),
    ('日期',     '', '', '', '基本信息', 1, 1,  0, '', 'ET_DATE'),
    ('时间',     '', '', '', '基本信息', 1, 2,  0, '', 'ET_TIME'),
    ('姓名',     '', '', '', '基本信息', 1, 3,  0, '', ''),
    ('性别',     '', '', '', '基本信息', 1, 4,  0, '', 'ET_SEX'),
    ('年龄',     '岁', '', '', '基本信息', 1, 5, 0, '', ''),
    ('病历号',   '', '', '', '基本信息', 1, 6,  0, '', ''),
    ('科别',     '', '', '', '基本信息', 1, 7,  0, '', 'ET_COMBODROPDOWN'),
    ('病区',     '', '', '', '基本信息', 1, 8,  0, '', 'ET_COMBODROPDOWN'),
    ('床号',     '', '', '', '基本信息', 1, 9,  0, '', 'ET_COMBODROPDOWN'),
    ('送检医生', '', '', '', '基本信息', 1, 10, 0, '', 'ET_COMBODROPDOWN'),
    ('检验医生', '', '', '', '基本信息', 1, 11, 0, '', 'ET_COMBODROPDOWN'),
    ('核对医生', '', '', '', '基本信息', 1, 12, 0, '', 'ET_COMBODROPDOWN'),
    ('核对日期', '', '', '', '基本信息', 1, 13, 0, '', 'ET_DATE'),
    ('送检目的', '', '', '', '基本信息', 1, 14, 0, '', 'ET_COMBODROPDOWN'),
    ('临床诊断', '', '', '', '基本信息', 1, 15, 0, '', 'ET_COMBODROPDOWN'),
    ('条码',     '', '', '', '基本信息', 1, 16, 0, '', ''),
    ('血流变号', '', '', '', '基本信息', 1, 17, 0, '', ''),
    ('血沉号',   '', '', '', '基本信息', 1, 18, 0, '', ''),

    ('全血粘度', 'mPa·s', '', '', '测试结果', 1, 0, 0, '', ''),
    ('血浆粘度', 'mPa·s', '1.26-1.66', '1.26-1.66', '测试结果', 1, 1, 0, '', ''),
    ('压积',     'L/L', '0.40-0.50', '0.37-0.48', '测试结果', 1, 2, 0, '', ''),
    ('血沉',     'mm/h', '0-15', '0-20', '测试结果', 1, 3, 0, '', ''),
    ('卡松粘度', 'mPa·s', '3.00-4.50', '2.70-4.10', '测试结果', 1, 4, 0, '', ''),
    ('屈服应力', 'mPa', '', '', '测试结果', 1, 5, 0, '', ''),

    ('全血低切还原粘度', 'mPa·s', '', '', '换算结果', 1, 0,  0, '', ''),
    ('全血中切还原粘度', 'mPa·s', '', '', '换算结果', 1, 1,  0, '', ''),
    ('全血高切还原粘度', 'mPa·s', '', '', '换算结果', 1, 2,  0, '', ''),
    ('红细胞刚性指数',   '',      '', '', '换算结果', 1, 3,  0, '', ''),
    ('红细胞变形指数TK', '',      '', '', '换算结果', 1, 4,  0, '', ''),
    ('红细胞电泳指数',   '',      '', '', '换算结果', 1, 5,  0, '', ''),
    ('血沉方程K值',      '',      '', '', '换算结果', 1, 6,  0, '', ''),
    ('红细胞计数',       '10^12/L', '', '', '换算结果', 1, 7, 0, '', ''),
    ('血红蛋白',         'g/L',   '', '', '换算结果', 1, 8,  0, '', ''),
    ('红细胞聚集指数',   '',      '', '', '换算结果', 1, 9,  0, '', ''),
    ('红细胞聚集系数',   '',      '', '', '换算结果', 1, 10, 0, '', ''),
    ('低切流阻',         '',      '', '', '换算结果', 1, 11, 0, '', ''),
    ('中切流阻',         '',      '', '', '换算结果', 1, 12, 0, '', ''),
    ('高切流阻',         '',      '', '', '换算结果', 1, 13, 0, '', ''),
    ('全血低切相对指数', '',      '', '', '换算结果', 1, 14, 0, '', ''),
    ('全血中切相对指数', '',      '', '', '换算结果', 1, 15, 0, '', ''),
    ('全血高切相对指数', '',      '', '', '换算结果', 1, 16, 0, '', ''),
    ('纤维蛋白原',       'g/L',   '2.00-4.00', '2.00-4.00', '换算结果', 1, 17, 0, '', ''),
    ('红细胞内粘度',     'mPa·s', '', '', '换算结果', 1, 18, 0, '', ''),

    ('血胆固醇', 'mmol/L', '2.80-5.70', '2.80-5.70', '生化结果', 0, 0, 0, '', ''),
    ('甘油三脂', 'mmol/L', '0.56-1.70', '0.56-1.70', '生化结果', 0, 1, 0, '', ''),
    ('血糖',     'mmol/L', '3.90-6.10', '3.90-6.10', '生化结果', 0, 2, 0, '', ''),

    ('血沉最大沉降率',     'mm/h', '', '', '其它结果', 1, 0, 0, '', ''),
    ('血沉最大沉降率时间', 'min',  '', '', '其它结果', 1, 1, 0, '', ''),
    ('血小板聚集率',       '%',    '', '', '其它结果', 1, 2, 0, '', ''),

    ('结果分析', '', '', '', '系统', 1, 0, 0, '', '');
