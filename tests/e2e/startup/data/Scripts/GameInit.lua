function InitResources()
  INIT_RESOURCES_RAN = true
end

function StartApplication()
  assert(INIT_RESOURCES_RAN, "InitResources runs before StartApplication")
  assert(SCR_W == 1024 and SCR_H == 768)
  SampleBackground(BACKGROUND)
  SampleQuad(100, 100, 200, 100, "0xFFFF8000")
end
