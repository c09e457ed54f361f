  // ---- dpi --------------------------------------------------------------------------------

  class LogicalSize {
    constructor(width, height) {
      if (typeof width === "object") ({ width, height } = width);
      this.type = "Logical";
      this.width = width;
      this.height = height;
    }

    toPhysical(scaleFactor) {
      return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor);
    }
  }

  class PhysicalSize {
    constructor(width, height) {
      if (typeof width === "object") ({ width, height } = width);
      this.type = "Physical";
      this.width = width;
      this.height = height;
    }

    toLogical(scaleFactor) {
      return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
    }
  }

  class LogicalPosition {
    constructor(x, y) {
      if (typeof x === "object") ({ x, y } = x);
      this.type = "Logical";
      this.x = x;
      this.y = y;
    }

    toPhysical(scaleFactor) {
      return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor);
    }
  }

  class PhysicalPosition {
    constructor(x, y) {
      if (typeof x === "object") ({ x, y } = x);
      this.type = "Physical";
      this.x = x;
      this.y = y;
    }

    toLogical(scaleFactor) {
      return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
    }
  }

  const asPhysicalSize = (value) => new PhysicalSize(value);
  const asPhysicalPosition = (value) => new PhysicalPosition(value);

