-- A roll without its rectangle draws nothing; at frame 4 it gets one.
function InitResources()
  SetStringTable("data\\Texts\\strings.txt")
end

function IsCollectorsEdition() return IS_COLLECTORS_EDITION end

function StartApplication()
  ROLL = CreateCreditsText()
end

function PlaceRoll()
  ROLL:SetRect(312, 100, 400, 500)
end
