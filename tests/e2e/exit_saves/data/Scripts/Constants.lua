IS_COLLECTORS_EDITION = false
-- Where the second start ends the game (runs.sh sets EXIT_AT for each start).
EXIT_AT = os.getenv("EXIT_AT") or ""
-- Before the players are read: nothing is saved.
if EXIT_AT == "constants" then os.exit(12) end
