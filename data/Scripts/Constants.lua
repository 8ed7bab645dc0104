-- Constants of the sample game. The engine runs this file first, before the
-- window opens; SCR_W and SCR_H are already set.

-- true: the Collector's Edition (save folder "CE", title with the edition).
IS_COLLECTORS_EDITION = false

SAMPLE_BACKGROUND = "0xFF1E3A5F"
