IS_COLLECTORS_EDITION = false
-- A start-up script's os.exit: the start goes no further.
if os.getenv("SCRIPT_EXIT_AT") == "constants" then
  os.exit(12)
  CONSTANTS_WENT_ON = true
end
