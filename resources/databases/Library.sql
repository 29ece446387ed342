-- Library.mdb: the dictionary of codes and names the record editors offer, as delivered.
-- Column types carry their DAO meaning (see platform/Database.cpp).
CREATE TABLE Lib (
    Id      INTEGER PRIMARY KEY AUTOINCREMENT,
    Code    TEXT(255),
    Name    TEXT(255),
    Class   TEXT(255),
    "Order" LONG
);

-- A starting set for a hospital laboratory; the entries are our choice and the
-- laboratory maintains its own in the library dialog.
INSERT INTO Lib (Code, Name, Class, "Order") VALUES
    ('nk',  '内科',       '科别', 0),
    ('xnk', '心内科',     '科别', 1),
    ('sjk', '神经内科',   '科别', 2),
    ('nfm', '内分泌科',   '科别', 3),
    ('wk',  '外科',       '科别', 4),
    ('fck', '妇产科',     '科别', 5),
    ('ek',  '儿科',       '科别', 6),
    ('zyk', '中医科',     '科别', 7),
    ('tj',  '体检中心',   '科别', 8),
    ('mz',  '门诊',       '病区', 0),
    ('gxy', '高血压',     '临床诊断', 0),
    ('gxb', '冠心病',     '临床诊断', 1),
    ('ngs', '脑梗塞',     '临床诊断', 2),
    ('tnb', '糖尿病',     '临床诊断', 3),
    ('gzx', '高脂血症',   '临床诊断', 4),
    ('xlb', '血液流变学检查', '送检目的', 0),
    ('tjc', '健康体检',   '送检目的', 1);
