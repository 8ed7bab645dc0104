IS_COLLECTORS_EDITION = false
-- The bitwise functions exist from the first script on.
CONSTANT_MASK = bitwise_or(0x10, 0x01)
