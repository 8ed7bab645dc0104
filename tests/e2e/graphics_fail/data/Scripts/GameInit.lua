-- The game manager must not be created when start-up failed.
error("GameInit.lua ran after a failed start-up")
