ClassFunction("CInventory", function(className, screen) return Dispatching({ screen = screen }) end)
