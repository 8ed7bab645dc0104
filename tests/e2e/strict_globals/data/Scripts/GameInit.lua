function InitResources() end

function StartApplication()
  Timer("NoSuchFunction", 0, nil)
end

function Later()
  Log("the game went on")
end
