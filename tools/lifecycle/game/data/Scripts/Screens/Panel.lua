ClassFunction("CPanel", function(className, screen) return Dispatching({ screen = screen }) end)
