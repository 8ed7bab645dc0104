-- A scripted screen whose callbacks are the program's (GameInit.lua).
ClassFunction("CScripted", function(className, screen) return Dispatching({ screen = screen }) end)
