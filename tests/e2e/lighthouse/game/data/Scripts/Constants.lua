-- The Lighthouse Keeper: a small hidden-object game written from the script
-- reference (docs/script-api.md) alone.
IS_COLLECTORS_EDITION = false
