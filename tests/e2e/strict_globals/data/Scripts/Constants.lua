-- A "strict" mode: reading a global that is not defined raises. The engine
-- asks for what a game may leave out (the edition flag, the console's
-- functions, a delayed call's function) protected: an Error row, never the end
-- of the game.
IS_COLLECTORS_EDITION = true
setmetatable(_G, { __index = function(_, name) error("undefined global " .. name, 2) end })
